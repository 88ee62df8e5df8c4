#pragma once
// The PATHs of the command line's library commands (update, check, list): each a book, or a
// folder whose files directly in it are taken in name order.

#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "report/book_report.h"

namespace qorel {

struct book_walk {
  // A book named on the command line, or a file found in a folder named there. Returns whether
  // it was a book of this program (a file in a folder that is none is passed over).
  std::function<bool(const fs::path& path, bool found_in_folder)> book;
  // A PATH that is not there, or a folder that cannot be listed: `reason` says which.
  std::function<void(const fs::path& path, book_format format, const std::string& reason)> failed;
  // A folder in which no file was a book of this program.
  std::function<void()> folder_without_books;
  // Checked after each book: true ends the walk (Ctrl+C).
  std::function<bool()> stop = [] { return false; };
};

// Walks `typed` (UTF-8, as given on the command line) in order. Reads folders, writes nothing.
void walk_books(const std::vector<std::string>& typed, const book_walk& walk);

// Prints that `file`, found in a folder, is no book of this program and is passed over.
void pass_over(const fs::path& file);

}  // namespace qorel
