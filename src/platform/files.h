#pragma once
// Files as the program writes them. Paths inside the program are UTF-8 strings; `to_path`
// and `path_string` convert at the boundary (Windows needs wide paths).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qorel {

namespace fs = std::filesystem;

fs::path to_path(std::string_view utf8);
// `path` in the form the system's calls take at any length: on Windows the `\\?\` form of the
// absolute path (past 260 characters only that form reaches a file where the system does not
// allow long paths to every program), elsewhere `path` itself. For opening, listing and removing
// files; messages name `path` as given.
fs::path system_path(const fs::path& path);
std::string path_string(const fs::path& path);

// Thrown when a file cannot be read or written; what() names the file and the cause (the
// operating system's reason, in Chinese where the program knows one).
struct file_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The operating system's file operations that every write of the program goes through. The
// methods are the real ones; a test derives from it, overrides one step to fail, and puts the
// double in place with `file_doorway_scope`. Each throws `file_error`.
class file_doorway {
 public:
  virtual ~file_doorway() = default;
  // Creates or empties `path` and writes `bytes`; with `append`, adds them at its end instead.
  // A failure may leave part of `bytes` written.
  virtual void write(const fs::path& path, std::string_view bytes, bool append);
  // Writes `bytes` at `offset` of `path`, creating it when it is not there and keeping what lies
  // beyond. A failure may leave part of `bytes` written.
  virtual void write_at(const fs::path& path, std::uint64_t offset, std::string_view bytes);
  // Makes the file's contents durable on disk (fsync, FlushFileBuffers).
  virtual void flush(const fs::path& path);
  // Makes the folder's entries durable where the platform allows; elsewhere nothing.
  virtual void flush_folder(const fs::path& folder);
  // Replaces `to` by `from` in one step.
  virtual void rename(const fs::path& from, const fs::path& to);
  // Cuts the file back to `size` bytes.
  virtual void truncate(const fs::path& path, std::uintmax_t size);
};

// The doorway in use: the real one unless a `file_doorway_scope` is alive.
file_doorway& files();

// Puts `doorway` in place of the current one for the scope's lifetime.
class file_doorway_scope {
 public:
  explicit file_doorway_scope(file_doorway& doorway);
  ~file_doorway_scope();
  file_doorway_scope(const file_doorway_scope&) = delete;
  file_doorway_scope& operator=(const file_doorway_scope&) = delete;

 private:
  file_doorway* previous_;
};

// Whole file as bytes.
std::string read_file(const fs::path& path);

// Takes the pieces of a file, in order.
using piece_sink = std::function<void(std::string_view)>;

// A file too large to be held whole (a book it is read through once): its bytes handed to
// `take` in pieces of at most 1 MiB, in order. Throws `file_error` like `read_file`.
void read_pieces(const fs::path& path, const piece_sink& take);

// The bound on the program's own small files (the agreement record, config.json, update
// records, urls.txt): far beyond what the program writes or a reader types, small enough that a
// damaged or foreign file in their place costs no memory worth mentioning.
inline constexpr std::uintmax_t small_file_limit = std::uintmax_t{4} * 1024 * 1024;

// A file beyond the bound its reader sets: no file the program wrote, whatever it holds.
struct file_too_large : file_error {
  using file_error::file_error;
};

// Whole file as bytes, for a file the program expects to be small. Refuses with `file_error`,
// naming the file, when `path` is no regular file (a folder in its place, say), and with
// `file_too_large` when it holds more than `limit` bytes; never holds much more than `limit`
// bytes in memory while reading.
std::string read_small_file(const fs::path& path, std::uintmax_t limit = small_file_limit);

// Books: bytes written unchanged (LF stays LF on every platform). Replaces `path` safely: the
// bytes go to a temporary file beside it, which takes the old file's permissions, is flushed to
// disk and renamed over `path`, and the folder is flushed. On failure the old file is intact, the
// temporary file is gone, and the message names `path`. Temporary files that killed runs left in
// the folder are removed first: at once those for the same target, those of other targets once
// they have not been written for a few minutes; never one that a live process is writing (each
// temporary file is locked while it is written). A file its owner may not write (a read-only
// book) is refused with a `file_error`; `append_bytes` and `check_writable` refuse it too.
void write_bytes(const fs::path& path, std::string_view bytes);

// A file too large to be held twice: `produce` hands its pieces to the sink it is given, and
// they are written as they come, as one file that replaces `path` exactly like `write_bytes`
// (nothing reaches `path` unless `produce` returned and every piece was written; what it throws
// leaves the old file intact and is passed on).
void write_pieces(const fs::path& path, const std::function<void(const piece_sink&)>& produce);

// A file whose writer goes back to fill in what it wrote before (an archive's entry headers),
// too large to be held whole: written in place, in a temporary file beside `path` that replaces
// it on `commit` exactly as `write_bytes` replaces a file. Writes near the end are gathered in
// memory, so that going back into the last mebibyte costs no write of its own. Without a
// `commit` (a failure, an exception), the temporary file is removed and the old file stays.
// Failures are `file_error`s that name `path`.
class file_in_progress {
 public:
  explicit file_in_progress(const fs::path& path);
  ~file_in_progress();
  file_in_progress(const file_in_progress&) = delete;
  file_in_progress& operator=(const file_in_progress&) = delete;

  // Writes at the current position and moves past what was written.
  void write(std::string_view bytes);
  // The position of the next write; any position up to `size()`.
  void seek(std::uint64_t position);
  std::uint64_t position() const { return position_; }
  std::uint64_t size() const { return size_; }
  // Puts the file in place of `path`: flushed, with the old file's permissions, renamed over it.
  void commit();

 private:
  void write_gathered();
  [[noreturn]] void fail(const file_error& failure) const;

  struct temporary;
  fs::path path_;
  std::unique_ptr<temporary> temporary_;
  std::string gathered_;  // the bytes from `gathered_start_` not yet written
  std::uint64_t gathered_start_ = 0;
  std::uint64_t position_ = 0;
  std::uint64_t size_ = 0;
};

// A cache's entries, whose damage the reader detects (the chapter store): replaced through a
// temporary file and a rename like `write_bytes`, so a killed process leaves the old entry or the
// new one, but neither flushed to disk nor swept for others' temporary files. A power cut may
// leave an entry empty or short, which its reader discards.
void write_cache_bytes(const fs::path& path, std::string_view bytes);

// The data folder's small files: text whose "\n" becomes the platform's line break (CR LF on
// Windows). Replaced safely like `write_bytes`.
void write_text(const fs::path& path, std::string_view text);

// Removes `path`, when it is there, and the temporary files that killed writes of it left: for a
// file whose every write is over (a settled journal), so that nothing of it stays behind.
void remove_with_temporaries(const fs::path& path);

// Removes the temporary files that killed writes of `path` left beside it (each a whole copy of
// the file), for a job that holds `path` and changes it without replacing it (an update that
// appends). A temporary file that a live process is writing stays.
void remove_stray_temporaries(const fs::path& path);

// Appends bytes to an existing file and flushes them to disk. When the write fails, the file is
// cut back to its size before the call, so it never ends in a torn piece.
void append_bytes(const fs::path& path, std::string_view bytes);

// Fails with `file_error` (naming the cause) when `path` could not be written now: its folder is
// missing or read-only, or its name is too long. Leaves nothing behind.
void check_writable(const fs::path& path);

// The longest file name, in UTF-8 bytes, that common file systems accept.
inline constexpr std::size_t max_file_name_bytes = 255;

// Room that a name the program derives from a title leaves for the suffixes the program adds
// to it later: "（未完成）" before the extension of a partial book (15 bytes, the longest),
// ".pending" after a record's name. Temporary names cut their target's name themselves.
inline constexpr std::size_t derived_suffix_room = 15;

// `stem` + `extension` as a file name of at most `max_file_name_bytes` - `derived_suffix_room`:
// a longer stem is cut on a character boundary and ends in "…" to show the cut; the extension
// stays whole.
std::string fit_file_name(std::string_view stem, std::string_view extension = {});

// Whether `file_name` ends with `extension` (".txt") in any letter case: Windows takes every name
// so, and readers' tools write "书名.TXT".
bool has_extension(std::string_view file_name, std::string_view extension);

// The names of the regular files directly in `folder`, in the order the system gives. Reaches a
// folder at any length (on Windows through the `\\?\` form). Throws `file_error`, naming
// `folder` as given, when it cannot be listed (no permission, say).
std::vector<std::string> file_names_in(const fs::path& folder);

// The user's home folder.
fs::path home_folder();

// The folder of the running program's executable; empty when the system cannot tell.
fs::path executable_folder();

// Where an installation keeps a folder of data, found from the executable so that it works under
// any prefix: `beside` next to the executable (the Windows zip), then `../share/{shared}` (bin/
// under a prefix), then `configured` (the folder the build was configured for; may be empty). The
// first of them that holds `marker`; empty when none does.
fs::path installed_data_folder(std::string_view beside, std::string_view shared,
                               const fs::path& configured, std::string_view marker);

// The platform's line break in text files.
std::string_view platform_line_break();

}  // namespace qorel
