#pragma once
// Two runs of the program on one book (a scheduled update beside the reader's dialogue, two
// downloads of one book) take turns: the job that changes a book holds it for as long as it
// reads and writes it, through a lock of the operating system (platform/file_lock.h) that the
// system drops when the process ends, however it ends.
//
// A book is replaced by renaming a new file over it, so the lock cannot sit on the book itself:
// it sits on an empty file in the data folder's "locks" folder, named by a digest of the book's
// path. Such a file left behind is harmless: it locks nothing while no process holds it.
//
// The data folder's shared files (config.json, eula.txt) are read, changed and written back by
// any run; one lock file there ("shared-files.lock") makes each such change wait for the other's.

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

// How long a run waits for the data folder's shared files, and how often it tries: their holders
// keep them only for one read and one write.
inline constexpr double shared_file_wait_seconds = 10;
inline constexpr double shared_file_wait_step_seconds = 0.02;

// The data folder's shared files held for one read-modify-write; never held across a prompt or a
// download, where a second run would wait on a reader. Holds no lock when the lock file could not
// be made: the write that follows says why the folder cannot be written.
struct shared_file_hold {
  std::optional<file_lock> lock;
};

// The one lock file of the shared files of the data folder `data_folder`.
fs::path shared_files_lock_path(const fs::path& data_folder);

// Holds the shared files of the data folder that holds `file` (config.json or eula.txt, named by
// its path), waiting without a word for another run's change to end. Throws `file_error`
// ("{file} 正在被另一个程序使用，请稍后再试") when it is still held after
// `shared_file_wait_seconds`.
shared_file_hold hold_shared_file(const fs::path& file);

}  // namespace qorel
