#pragma once
// The text book as the whole-book, batch and debug downloads build it: the preamble, then
// "\n\n\n{title}\n{text}" per fetched chapter, the notice once after the middle chapter; written
// in one piece and recorded for later updates.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "modes/chapter_loop.h"
#include "modes/download_request.h"
#include "modes/encoded_book.h"
#include "platform/files.h"
#include "report/book_report.h"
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
  encoded_book text;                           // begins with the preamble
  std::optional<std::string> last_chapter_id;  // absent until a chapter is taken
  bool written = false;                        // the book file holds `text` of this run
};

// What a stopped download leaves: the text gathered so far, saved without a record (the
// dialogue's whole-book and debug downloads, the command line); or nothing, the failure passed
// on to the caller (the batch, which ends with it).
enum class text_stop_rule { save_partial, pass_on };

// How one text download differs from the usual whole-book one.
struct text_book_job {
  double pause_seconds = chapter_pause_seconds;
  text_stop_rule on_stop = text_stop_rule::save_partial;
  // Optional: the hooks of the chapter fetch, given the book being built (the debug download
  // traces each step and names its last chapter before the attempts).
  std::function<chapter_hooks(book_text&)> fetch_hooks;
  // Optional: runs once the book and its record are written.
  std::function<void()> after_write;
};

// The report of a text book as its download starts: id, title, format and file.
book_report text_book_report(const book_ref& book, const std::string& title,
                             const fs::path& book_path);

// Before the first chapter: true when `target` can be written now; otherwise prints why in
// bright red and marks `report` failed, so that no chapter is fetched for a book that could not
// be saved.
bool target_can_be_created(const fs::path& target, book_report& report);

// Before the first chapter of a text book: true when the book at `book_path` and its update
// record in `data_folder` can both be written now; otherwise prints why in bright red and marks
// `report` failed, so that no chapter is fetched for a book that could not be saved or updated.
bool text_book_can_be_saved(const fs::path& book_path, const fs::path& data_folder,
                            book_report& report);

// The whole-book text download once its questions are answered and its target checked: fetches
// the chapters of `page` from `start`, writes the book to `report.file` and its record to the
// data folder, runs the job's `after_write`, prints the completeness and dropped-characters
// lines, then "已完成". A book that stood at the path before the run is replaced only by a book
// that holds every chapter of it; one that lacks some goes beside it without a record (see
// modes/saved_book.h), and the saved book and its record stay as they are. A stop (a failure,
// Ctrl+C) is reported and handled by the job's rule; the partial text never replaces a book that
// stood at the path before the run, but goes beside it under "{stem}（未完成）{extension}".
void fetch_and_save_text_book(const download_request& request, const book_page& page,
                              std::size_t start, const program_folders& folders,
                              const text_book_job& job, book_report& report);

// After the book was written: `report` marked so; prints its completeness line, then the line
// saying how many characters `encoding` could not hold (nothing for none), and for a Traditional
// encoding of a book not converted to Traditional characters how to keep them.
void report_written_book(book_report& report, const std::string& encoding,
                         const book_options& options);

}  // namespace qorel
