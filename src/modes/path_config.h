#pragma once
// config.json in the data folder: the save folders the user chose to remember, one per mode.
// The file holds {"path": {"<mode key>": "<folder>", ...}} on one line, ASCII only.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace qorel {

// config.json exists but is not the object described above (or is far too large to be one);
// what() says why.
struct broken_config : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The folder remembered for `mode_key`, or nothing when the file or the member does not exist.
// Throws `broken_config`, and `file_error` when the file cannot be read at all (a folder in its
// place, no permission).
std::optional<std::string> remembered_folder(const fs::path& config_path,
                                             std::string_view mode_key);

// Sets the member `mode_key` of "path" to `folder` (kept in place when present, appended when
// new) and rewrites the file. When the existing file is broken it starts from an empty object
// and returns true, so that the caller can say the old content was replaced.
// Another run's change of the file in the meantime is waited for, never overwritten.
// Throws `file_error` when the file cannot be read or written, another run keeps it too long, or
// `folder` is not UTF-8 text.
bool remember_folder(const fs::path& config_path, std::string_view mode_key,
                     const std::string& folder);

// `utf8` as a JSON string literal in which everything outside printable ASCII is escaped,
// non-ASCII characters as lower-case \uXXXX (surrogate pairs beyond the BMP).
// Throws `file_error` on text that is not UTF-8.
std::string ascii_json_string(std::string_view utf8);

}  // namespace qorel
