#pragma once
// The text book as the whole-book, batch and debug downloads build it: the preamble, then
// "\n\n\n{title}\n{text}" per fetched chapter, the notice once after the middle chapter; written
// in one piece and recorded for later updates.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "modes/book_report.h"
#include "platform/files.h"
#include "site/book_page.h"
#include "site/chapter_fetch.h"

namespace qorel {

// The notice that follows the middle chapter, decoded from the form the program holds it in.
std::string mid_book_notice();

// Where a download begins: the index of the last entry whose chapter id (the digits after
// "/reader/" in its link) equals `start_chapter_id`; 0 for "0", for no match, and for entries
// whose link holds no chapter id.
std::size_t find_start_index(const std::vector<chapter_entry>& chapters,
                             const std::string& start_chapter_id);

struct book_text {
  std::string content;                         // begins with the preamble
  std::optional<std::string> last_chapter_id;  // absent until a chapter is taken
};

// One chapter of the directory: a result, or nothing when it was skipped. It may set the book's
// last chapter id itself before its attempts (the debug download does).
using chapter_fetcher = std::function<std::optional<chapter_result>(const chapter_entry&)>;

// Fetches the entries from `start` on under the "下载进度" bar, pausing `pause_seconds` before
// each, and appends every fetched chapter to `book`; the notice follows the chapter at run
// position chapters.size() / 2. Prints "已获取 {title}" per chapter. Counts the directory, the
// fetched and the skipped chapters in `report`.
void gather_chapters(book_text& book, const std::vector<chapter_entry>& chapters, std::size_t start,
                     double pause_seconds, const chapter_fetcher& fetch, book_report& report);

// The chapter fetch of the text books: `get_api` in its text form with the page's headers.
chapter_fetcher text_chapters(const request_headers& headers);

// Encodes the book, writes it to `book_path`, prints "已保存{title}.txt" and writes the update
// record "<title>.upd" in `data_folder`.
void write_book_and_record(const book_text& book, const std::string& title,
                           const fs::path& book_path, const std::string& url,
                           const std::string& encoding, const fs::path& data_folder);

// Runs `download` (the chapter loop and the writing). Any failure or Ctrl+C in it is reported
// and the text gathered so far is written to `book_path` without a record; `report` says so.
void save_partial_on_failure(const book_text& book, const fs::path& book_path,
                             const std::string& encoding, book_report& report,
                             const std::function<void()>& download);

// The report of a text book as the download starts: id, title, format and file.
book_report text_book_report(const std::string& url, const std::string& title,
                             const fs::path& book_path);

}  // namespace qorel
