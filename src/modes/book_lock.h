#pragma once
// Two runs of the program on one book (a scheduled update beside the reader's dialogue, two
// downloads of one book) take turns: the job that changes a book holds it for as long as it
// reads and writes it, through a lock of the operating system (platform/file_lock.h) that the
// system drops when the process ends, however it ends.
//
// A book is replaced by renaming a new file over it, so the lock cannot sit on the book itself:
// it sits on an empty file in the data folder's "locks" folder, named by a digest of the book's
// path. Such a file left behind is harmless: it locks nothing while no process holds it.

#include <optional>
#include <string>

#include "modes/download_request.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "report/book_report.h"

namespace qorel {

// How long a second run waits for the book before it gives up.
inline constexpr double book_wait_seconds = 10;

// A book held for one job; the next run may take it once this is gone. Holds no lock when the
// lock file could not be made (a warning said so) or there is no data folder.
struct book_hold {
  std::optional<file_lock> lock;
};

// The lock file of the book (or chapter folder) at `book_path`: every spelling of one path (a
// relative one, "..", on Windows another case) names the same file.
fs::path book_lock_path(const fs::path& data_folder, const fs::path& book_path);

// Holds the book at `book_path` for the job about to read and change it. When another process
// holds it, prints so and waits for it up to `book_wait_seconds` (Ctrl+C ends the wait as it ends
// any pause); after that prints "《{title}》正在被另一个程序使用，请稍后再试" in bright red, marks
// `report` failed with that text and gives nothing.
std::optional<book_hold> hold_book(const fs::path& book_path, const program_folders& folders,
                                   const std::string& title, book_report& report);

}  // namespace qorel
