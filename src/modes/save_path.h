#pragma once
// Where a download writes: the mode's default, a folder remembered in config.json, or a location
// the user picks in a native dialog (and may remember for the mode).

#include <optional>
#include <string>
#include <string_view>

#include "modes/download_request.h"
#include "platform/files.h"

namespace qorel {

// The folder kind chooses a folder to write into; the file kind the path of the one book file.
enum class save_kind { file, folder };

// Where a mode saves, from its row of the table of modes. `key` ("normal", "debug", "batch",
// "chapter", "epub") names the folder remembered for the mode in config.json; `extension`
// (".txt", ".epub") is used by the file kind only.
struct save_location {
  std::string_view key;
  save_kind kind;
  std::string_view extension;
};

// `title` is the book title already made safe for file names. `path_choice` 1: the user picks
// (and may remember); 0: remembered folder or default. The folder kind with `path_choice` 0
// creates the folder. `debug_trace` prints the debug mode's extra line.
fs::path get_save_path(const save_location& where, int path_choice, const std::string& title,
                       const fs::path& config_path, bool debug_trace = false);

// `path` made absolute against the working folder, "." and ".." taken out; as it is when the
// working folder cannot be read.
std::string absolute_path(const fs::path& path);

// The chapter-per-file mode's book folder: the folder of `where` (of the folder kind) joined
// with `title`.
fs::path get_folder_path(const save_location& where, int path_choice, const std::string& title,
                         const fs::path& config_path);

// Where a download mode writes its book: the book file for the file kind, the book's own folder
// for the folder kind (the chapter-per-file mode). Asked: as `get_save_path` (and
// `get_folder_path`) with the user's pick; remembered or default: the same without asking;
// given: nothing is asked, the path as it is, or, when it is an existing folder, the book's
// default name inside it.
fs::path choose_save_path(const save_location& where, const save_target& target,
                          const std::string& title, const fs::path& config_path,
                          bool debug_trace = false);

// The `path_choice` of `get_save_path` for a target that is not given: 1 to ask, else 0.
int path_choice_of(const save_target& target);

}  // namespace qorel
