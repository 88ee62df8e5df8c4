#pragma once
// The update of one text book: its record checked against the file, the chapters published after
// the recorded one appended, the record rewritten.

#include <optional>
#include <string>
#include <string_view>

#include "formats/update_record.h"  // record_path_for, novel_name_for
#include "modes/download_request.h"
#include "platform/files.h"
#include "report/book_report.h"
#include "update/text_recheck.h"
#include "update/update_options.h"

namespace qorel {

// Results of `download_novel` other than a chapter id (decimal digits).
inline constexpr std::string_view update_current = "DN";
inline constexpr std::string_view update_timeout = "Timeout";
inline constexpr std::string_view update_not_found = "Not Found";
// The page could not be fetched for another reason, or the book could not be opened for
// appending; the cause is already reported and nothing was changed.
inline constexpr std::string_view update_failed = "Failed";

// Where the chapters go: the book, its record (empty: no journal; see formats/update_journal.h)
// and the chapter store's folder.
struct append_target {
  fs::path book_path;
  fs::path record_path;
  fs::path store_folder;
  // The last chapters the book holds, fetched again before the new ones are appended
  // (update/text_recheck.h); none by default.
  std::optional<text_recheck_job> recheck;
};

// Appends to the book every chapter of the page of `request.book` that follows
// `request.start_chapter_id` in its directory (the whole directory when the id is not in it),
// each chapter encoded on its own with `request.encoding`. Returns the id to record next: that
// of the directory's last entry, or after a failure or Ctrl+C among the chapters, that of the
// last chapter appended. Page failures are reported and returned as the constants above. A
// chapter whose append fails leaves no piece of itself in the book. With a record path, each
// append is journalled beside that record; the caller writes the record and then closes the
// journal. The appended text carries no byte-order mark (the book has one at its start).
// `report` receives the book's title, its chapters, those appended and those skipped, the
// characters the encoding could not hold, and whether Ctrl+C or a failure stopped the appending.
std::string download_novel(const download_request& request, const append_target& target,
                           book_report& report);

enum class book_outcome {
  stopped,   // damaged or unreadable record, unreadable book, or cancelled at the digest check
  appended,  // the append procedure ran, whatever it found
};

// Checks the record at `record_path` against the book at `book_path`, then appends and rewrites
// the record. `novel_name` names the book in messages; the options' kind picks the cancel
// message. `report` says what became of the book.
book_outcome update_text_book(const fs::path& book_path, const fs::path& record_path,
                              const std::string& novel_name, const update_options& options,
                              book_report& report);

// A path as dropped into the console: without trailing blanks, and without one pair of quotes
// around it (Windows quotes a path with blanks in double quotes, Linux terminals in single
// quotes followed by a blank).
std::string dropped_path(std::string_view answer);

}  // namespace qorel
