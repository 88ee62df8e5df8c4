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
  bool written = false;                        // the book file holds `content` of this run
};

// One chapter of the directory: a result, or nothing when it was skipped. It may set the book's
// last chapter id itself before its attempts (the debug download does).
using chapter_fetcher = std::function<std::optional<chapter_result>(const chapter_entry&)>;

// Fetches the entries from `start` on under the "下载进度" bar and appends every fetched chapter
// to `book`; the notice follows the chapter at run position chapters.size() / 2. Prints
// "已获取 {title}" per chapter. Counts the directory, the fetched and the skipped chapters in
// `report`.
void gather_chapters(book_text& book, const std::vector<chapter_entry>& chapters, std::size_t start,
                     const chapter_fetcher& fetch, book_report& report);

// The chapter fetch of the text books: `get_api` in its text form with the page's headers and
// the loop's pause and store.
chapter_fetcher text_chapters(const request_headers& headers, const fetch_plan& plan);

// Encodes the book, writes it to `book_path`, prints "已保存{title}.txt" and writes the update
// record in `data_folder` (see `download_record_path`). Returns the number of characters the
// encoding could not hold, for `report_dropped_characters`.
std::size_t write_book_and_record(book_text& book, const std::string& title,
                                  const fs::path& book_path, const std::string& url,
                                  const std::string& encoding, const fs::path& data_folder);

// The whole-book text download once its questions are answered: fetches the chapters from
// `start` into `book` with `fetch` (empty: `text_chapters`), writes the book and its record,
// runs `after_write` (when given), closes the chapter store of `plan` (the book is saved),
// prints the completeness and dropped-characters lines, then "已完成".
void fetch_and_save_text_book(book_text& book, const book_page& page, std::size_t start,
                              const fetch_plan& plan, const fs::path& book_path,
                              const std::string& url, const std::string& encoding,
                              const fs::path& data_folder, book_report& report,
                              const chapter_fetcher& fetch = {},
                              const std::function<void()>& after_write = {});

// The yellow line saying how many characters `encoding` could not hold; nothing for none.
void report_dropped_characters(std::size_t dropped, const std::string& encoding);

// The report of a text book as its download starts: id, title, format and file.
book_report text_book_report(const std::string& url, const std::string& title,
                             const fs::path& book_path);

// After the book was written: `report` marked so, with the `dropped` characters; prints its
// completeness line, then the dropped-characters line.
void report_written_book(book_report& report, std::size_t dropped, const std::string& encoding);

// Before the first chapter: true when `target` can be written now; otherwise prints why in
// bright red and marks `report` failed, so that no chapter is fetched for a book that could not
// be saved.
bool target_can_be_created(const fs::path& target, book_report& report);

// Runs `download` (the chapter loop and the writing). Any failure or Ctrl+C in it is reported
// and the text gathered so far is written without a record: to `book_path`, or, when a file
// stood there before the run (a complete book, perhaps), beside it under `partial_book_path`,
// leaving that file as it was. `report` says what became of the book (its file the one written)
// and whether Ctrl+C stopped the run.
void save_partial_on_failure(const book_text& book, const fs::path& book_path,
                             const std::string& encoding, book_report& report,
                             const std::function<void()>& download);

// "{stem}（未完成）{extension}" beside `book_path`.
fs::path partial_book_path(const fs::path& book_path);

}  // namespace qorel
