#pragma once
// Files as the program writes them. Paths inside the program are UTF-8 strings; `to_path`
// and `path_string` convert at the boundary (Windows needs wide paths).

#include <filesystem>
#include <string>
#include <string_view>

namespace qorel {

namespace fs = std::filesystem;

fs::path to_path(std::string_view utf8);
std::string path_string(const fs::path& path);

// Thrown when a file cannot be read or written; what() names the file and the cause.
struct file_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Whole file as bytes.
std::string read_file(const fs::path& path);

// Books: bytes written unchanged (LF stays LF on every platform). Replaces `path` through a
// temporary file beside it and a rename, so a crash never leaves half a file.
void write_bytes(const fs::path& path, std::string_view bytes);

// The data folder's small files: text whose "\n" becomes the platform's line break (CR LF on
// Windows). Replaced through a temporary file and a rename like `write_bytes`.
void write_text(const fs::path& path, std::string_view text);

// Appends bytes to an existing file.
void append_bytes(const fs::path& path, std::string_view bytes);

// The user's home folder.
fs::path home_folder();

// The folder of the running program's executable; empty when the system cannot tell.
fs::path executable_folder();

// The platform's line break in text files.
std::string_view platform_line_break();

}  // namespace qorel
