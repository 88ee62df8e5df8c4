#pragma once
// Where a download writes: the mode's default, a folder remembered in config.json, or a location
// the user picks in a native dialog (and may remember for the mode).

#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace qorel {

// The folder kind chooses a folder to write into; the file kind the path of the one book file.
enum class save_kind { file, folder };

// Mode keys: "normal", "debug", "batch", "chapter", "epub". `extension` (".txt", ".epub") is used
// by the file kind only; `title` is the book title already made safe for file names.
// `path_choice` 1: the user picks (and may remember); 0: remembered folder or default.
// The folder kind with `path_choice` 0 creates the folder. `debug_trace` prints the debug
// mode's extra line.
fs::path get_save_path(std::string_view mode_key, save_kind kind, std::string_view extension,
                       int path_choice, const std::string& title, const fs::path& config_path,
                       bool debug_trace = false);

// The chapter-per-file mode's book folder: the "chapter" folder joined with `title`.
fs::path get_folder_path(int path_choice, const std::string& title, const fs::path& config_path);

// The location the command line asks for: the path of --output, or nothing for the default.
struct given_output {
  std::optional<fs::path> path;
};

// Where the command line writes, asking nothing. `output` is the path given with --output: an
// existing folder means "in this folder, under the default name" (`title` with `extension` for
// the file kind, `title` for the folder kind); any other path is taken as it is. Without
// `output`, the mode's remembered folder or default, as `get_save_path` with `path_choice` 0.
fs::path given_save_path(std::string_view mode_key, save_kind kind, std::string_view extension,
                         const std::optional<fs::path>& output, const std::string& title,
                         const fs::path& config_path);

// The download modes' choice: `given_save_path` when the command line gave its choice, else
// `get_save_path` (with, for the folder kind, the book's own folder `title` inside).
fs::path choose_save_path(std::string_view mode_key, save_kind kind, std::string_view extension,
                          int path_choice, const std::optional<given_output>& given,
                          const std::string& title, const fs::path& config_path,
                          bool debug_trace = false);

}  // namespace qorel
