#include "platform/files.h"

#include "platform/file_lock.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>
#include <vector>

#include "encoding/utf8.h"

namespace qorel {
namespace {

file_doorway*& current_doorway() {
  static file_doorway real;
  static file_doorway* current = &real;
  return current;
}

// Every temporary file the program makes ends in this marker and 16 hexadecimal digits, so
// that a later run can tell its own leftovers from the user's files.
constexpr std::string_view temporary_marker = ".qorel-tmp-";
constexpr std::size_t temporary_digits = 16;

bool is_hex_run(std::string_view text, std::size_t size) {
  if (text.size() != size) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

bool is_digit_run(std::string_view text) {
  if (text.empty() || text.size() > 10) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The part of a target's name that its temporary names begin with: the marker and its digits
// must fit beside a name that already has the longest length allowed.
std::string temporary_stem(const fs::path& target) {
  const std::string name = path_string(target.filename());
  const std::size_t room = max_file_name_bytes - temporary_marker.size() - temporary_digits;
  return name.substr(0, utf8::boundary_at_most(name, room));
}

// Whether `name` is a temporary file that this program, now or in an earlier version, made for
// the target `target_name`: its temporary stem, the marker and 16 hex digits; or the whole
// name, ".tmp-" and digits (safe replace); or the whole name, "." and 16 hex digits ".part"
// (EPUB writer).
bool is_own_temporary(std::string_view name, std::string_view stem, std::string_view target_name) {
  if (name.starts_with(stem) && name.substr(stem.size()).starts_with(temporary_marker))
    return is_hex_run(name.substr(stem.size() + temporary_marker.size()), temporary_digits);
  if (!name.starts_with(target_name)) return false;
  const std::string_view rest = name.substr(target_name.size());
  if (rest.starts_with(".tmp-")) return is_digit_run(rest.substr(5));
  return rest.size() == 22 && rest.front() == '.' && rest.ends_with(".part") &&
         is_hex_run(rest.substr(1, temporary_digits), temporary_digits);
}

// Whether `name` ends in the marker and 16 hex digits: a temporary file of this program for some
// target in the same folder.
bool is_any_own_temporary(std::string_view name) {
  const std::size_t suffix = temporary_marker.size() + temporary_digits;
  return name.size() > suffix &&
         name.substr(name.size() - suffix, temporary_marker.size()) == temporary_marker &&
         is_hex_run(name.substr(name.size() - temporary_digits), temporary_digits);
}

// Another target's temporary file untouched this long is no write under way (a write goes
// straight from the bytes in memory to the rename) but the leftover of a killed run. Younger ones
// may belong to another process of the program writing in the same folder.
constexpr auto abandoned_after = std::chrono::minutes(5);

// Which temporary files a sweep removes: those made for its target only, or also those of other
// files in the folder once they are abandoned.
enum class sweep_scope { target, folder };

// Removes the temporary files that killed runs left in `target`'s folder: nothing else ever
// removes them, and each can be as large as a whole book. Those made for `target` itself go at
// once (this write replaces them); with `sweep_scope::folder`, those of other files once they
// are abandoned. A temporary file that a live process holds locked is being written and stays,
// whatever its age or target.
void sweep_stale_temporaries(const fs::path& target, sweep_scope scope = sweep_scope::folder) {
  const std::string stem = temporary_stem(target);
  const std::string target_name = path_string(target.filename());
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const fs::file_time_type now = fs::file_time_type::clock::now();
  std::vector<std::string> names;
  try {
    // Listed at any length: past 260 characters the runtime's own listing on Windows gives the
    // entries of another folder.
    names = file_names_in(folder);
  } catch (const file_error&) {
    return;  // a folder that cannot be listed has nothing this write could sweep
  }
  for (const std::string& name : names) {
    bool stale = is_own_temporary(name, stem, target_name);
    const fs::path path = folder / to_path(name);
    if (!stale && scope == sweep_scope::folder && is_any_own_temporary(name)) {
      std::error_code ignored;
      const fs::file_time_type written = fs::last_write_time(system_path(path), ignored);
      stale = !ignored && now - written >= abandoned_after;
    }
    if (stale) remove_unless_locked(path);
  }
}

// The doorway's messages name the file it was handed; a temporary name means nothing to the
// reader, so a failure while writing one names the file it stands for.
file_error naming_target(const file_error& failure, const fs::path& temp, const fs::path& target) {
  std::string message = failure.what();
  const std::string temp_name = path_string(temp);
  const std::string target_name = path_string(target);
  for (std::size_t at = message.find(temp_name); at != std::string::npos;
       at = message.find(temp_name, at + target_name.size()))
    message.replace(at, temp_name.size(), target_name);
  return file_error(message);
}

// Whether `path` is a file whose owner may not write it. Such a book is the reader's way of
// keeping it as it is, so the program refuses to replace it or add to it (Windows refuses too).
bool is_read_only(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(system_path(path), error);
  return !error && fs::is_regular_file(status) &&
         (status.permissions() & fs::perms::owner_write) == fs::perms::none;
}

void refuse_read_only(const fs::path& path) {
  if (is_read_only(path)) throw file_error("无法写入文件：" + path_string(path) + "（文件为只读）");
}

// The replacement keeps what the reader set on the old file (a private 0600 book stays private).
void keep_permissions(const fs::path& from, const fs::path& to) {
  std::error_code error;
  const fs::file_status status = fs::status(system_path(from), error);
  if (error || !fs::is_regular_file(status)) return;
  fs::permissions(system_path(to), status.permissions(), fs::perm_options::replace, error);
}

fs::path temporary_beside(const fs::path& target) {
  static std::mutex guard;
  static std::mt19937_64 random{std::random_device{}()};
  unsigned long long value = 0;
  {
    const std::lock_guard lock(guard);
    value = random();
  }
  char digits[temporary_digits + 1];
  std::snprintf(digits, sizeof digits, "%016llx", value);
  return target.parent_path() /
         to_path(temporary_stem(target) + std::string(temporary_marker) + digits);
}

// A temporary file beside `target`, locked for as long as the write that owns it lasts, so that
// another process's sweep never removes it mid-write. The lock is taken once the name is made:
// a sweep that removed the file in between makes the lock fail, and another name is taken. A
// temporary file that cannot even be created is left to the write that follows, which reports
// why in its own words.
struct locked_temporary {
  fs::path path;
  std::optional<file_lock> lock;
};

locked_temporary locked_temporary_beside(const fs::path& target) {
  locked_temporary temp{temporary_beside(target), std::nullopt};
  for (int tries = 0; tries < 8; ++tries) {
    try {
      temp.lock = file_lock::try_lock(temp.path);
    } catch (const file_error&) {
      return temp;
    }
    if (temp.lock) return temp;
    temp.path = temporary_beside(target);
  }
  return temp;
}

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(system_path(path), ignored);
}

// How far a replacement goes: a cache's entry, in the program's own folder, skips the flushes
// (the costliest steps of a write: its reader detects a torn entry), the sweep and the checks of
// a reader's file.
enum class durability { flushed, cache };

// The last step of a replacement: the temporary file flushed, given the old file's permissions
// and renamed over `path`, the folder flushed.
void put_in_place(const fs::path& temp, const fs::path& path, durability kind) {
  if (kind == durability::flushed) {
    files().flush(temp);
    keep_permissions(path, temp);
  }
  files().rename(temp, path);
}

// Temporary file, flush, rename, folder flush: a crash or power cut leaves the old file or the
// new one, never a torn one.

void replace_file(const fs::path& path, const std::function<void(const piece_sink&)>& produce,
                  durability kind = durability::flushed) {
  const bool flushed = kind == durability::flushed;
  if (flushed) {
    refuse_read_only(path);
    sweep_stale_temporaries(path);
  }
  const locked_temporary writing = locked_temporary_beside(path);
  const fs::path& temp = writing.path;
  try {
    bool started = false;
    produce([&](std::string_view piece) {
      files().write(temp, piece, started);
      started = true;
    });
    if (!started) files().write(temp, "", false);
    put_in_place(temp, path, kind);
  } catch (const file_error& failure) {
    remove_quietly(temp);
    throw naming_target(failure, temp, path);
  } catch (...) {
    remove_quietly(temp);
    throw;
  }
  if (flushed) files().flush_folder(path.parent_path());
}

void replace_file(const fs::path& path, std::string_view bytes,
                  durability kind = durability::flushed) {
  replace_file(
      path, [bytes](const piece_sink& write) { write(bytes); }, kind);
}

// "4 MiB" for a whole number of MiB, else the bytes.
std::string size_text(std::uintmax_t bytes) {
  constexpr std::uintmax_t mebibyte = std::uintmax_t{1024} * 1024;
  if (bytes >= mebibyte && bytes % mebibyte == 0) return std::to_string(bytes / mebibyte) + " MiB";
  return std::to_string(bytes) + " 字节";
}

}  // namespace

file_doorway& files() { return *current_doorway(); }

file_doorway_scope::file_doorway_scope(file_doorway& doorway) : previous_(current_doorway()) {
  current_doorway() = &doorway;
}

file_doorway_scope::~file_doorway_scope() { current_doorway() = previous_; }

void file_doorway::truncate(const fs::path& path, std::uintmax_t size) {
  std::error_code error;
  fs::resize_file(system_path(path), size, error);
  if (error) throw file_error("无法恢复文件原来的长度：" + path_string(path));
}

fs::path to_path(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string path_string(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string read_file(const fs::path& path) {
  std::ifstream in(system_path(path), std::ios::binary);
  if (!in) throw file_error("无法读取文件：" + path_string(path));
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw file_error("读取文件失败：" + path_string(path));
  return bytes;
}

void read_pieces(const fs::path& path, const piece_sink& take) {
  std::ifstream in(system_path(path), std::ios::binary);
  if (!in) throw file_error("无法读取文件：" + path_string(path));
  std::string piece(std::size_t{1} << 20, '\0');
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > 0) take(std::string_view(piece).substr(0, got));
  }
  if (in.bad()) throw file_error("读取文件失败：" + path_string(path));
}

std::string read_small_file(const fs::path& path, std::uintmax_t limit) {
  const std::string shown = path_string(path);
  std::error_code error;
  const fs::file_status status = fs::status(system_path(path), error);
  if (!error && fs::is_directory(status))
    throw file_error("无法读取文件：" + shown + "（这是一个文件夹，不是文件）");
  if (!error && fs::exists(status) && !fs::is_regular_file(status))
    throw file_error("无法读取文件：" + shown + "（不是普通文件）");
  const std::string too_large =
      "无法读取文件：" + shown + "（文件过大，超过 " + size_text(limit) + "）";
  if (!error) {
    const std::uintmax_t size = fs::file_size(system_path(path), error);
    if (!error && size > limit) throw file_too_large(too_large);
  }
  std::ifstream in(system_path(path), std::ios::binary);
  if (!in) throw file_error("无法读取文件：" + shown);
  // The size above may be stale (the file grows meanwhile): read at most one byte past the
  // bound, so that memory stays bounded whatever the file holds by now.
  constexpr std::uintmax_t piece = std::uintmax_t{64} * 1024;
  std::string bytes;
  while (in) {
    const std::size_t held = bytes.size();
    const auto wanted = static_cast<std::size_t>(std::min<std::uintmax_t>(piece, limit + 1 - held));
    bytes.resize(held + wanted);
    in.read(bytes.data() + held, static_cast<std::streamsize>(wanted));
    bytes.resize(held + static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > limit) throw file_too_large(too_large);
  }
  if (in.bad()) throw file_error("读取文件失败：" + shown);
  return bytes;
}

void write_bytes(const fs::path& path, std::string_view bytes) { replace_file(path, bytes); }

void write_pieces(const fs::path& path, const std::function<void(const piece_sink&)>& produce) {
  replace_file(path, produce);
}

struct file_in_progress::temporary {
  locked_temporary file;
  bool committed = false;
};

namespace {

// Writes near the end are gathered up to this much before they go to the file.
constexpr std::size_t gathered_limit = std::size_t{1} << 20;

}  // namespace

file_in_progress::file_in_progress(const fs::path& path) : path_(path) {
  refuse_read_only(path);
  sweep_stale_temporaries(path);
  temporary_ = std::make_unique<temporary>(temporary{locked_temporary_beside(path), false});
}

file_in_progress::~file_in_progress() {
  if (!temporary_->committed) remove_quietly(temporary_->file.path);
}

void file_in_progress::fail(const file_error& failure) const {
  remove_quietly(temporary_->file.path);
  throw naming_target(failure, temporary_->file.path, path_);
}

void file_in_progress::write_gathered() {
  if (gathered_.empty()) return;
  try {
    files().write_at(temporary_->file.path, gathered_start_, gathered_);
  } catch (const file_error& failure) {
    fail(failure);
  }
  gathered_.clear();
}

void file_in_progress::write(std::string_view bytes) {
  if (position_ < gathered_start_ || position_ > gathered_start_ + gathered_.size()) {
    write_gathered();
    gathered_start_ = position_;
  }
  const std::size_t offset = static_cast<std::size_t>(position_ - gathered_start_);
  const std::size_t over = std::min(bytes.size(), gathered_.size() - offset);
  gathered_.replace(offset, over, bytes.substr(0, over));
  gathered_.append(bytes.substr(over));
  position_ += bytes.size();
  size_ = std::max(size_, position_);
  if (gathered_.size() >= gathered_limit) {
    write_gathered();
    gathered_start_ = position_;
  }
}

void file_in_progress::seek(std::uint64_t position) { position_ = std::min(position, size_); }

void file_in_progress::commit() {
  write_gathered();
  try {
    if (size_ == 0) files().write(temporary_->file.path, "", false);
    put_in_place(temporary_->file.path, path_, durability::flushed);
  } catch (const file_error& failure) {
    fail(failure);
  }
  temporary_->committed = true;
  files().flush_folder(path_.parent_path());
}

void remove_with_temporaries(const fs::path& path) {
  remove_quietly(path);
  sweep_stale_temporaries(path, sweep_scope::target);
}

void remove_stray_temporaries(const fs::path& path) {
  sweep_stale_temporaries(path, sweep_scope::target);
}

void write_cache_bytes(const fs::path& path, std::string_view bytes) {
  replace_file(path, bytes, durability::cache);
}

void write_text(const fs::path& path, std::string_view text) {
#ifdef _WIN32
  std::string converted;
  converted.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') converted += '\r';
    converted += c;
  }
  replace_file(path, converted);
#else
  replace_file(path, text);
#endif
}

void append_bytes(const fs::path& path, std::string_view bytes) {
  refuse_read_only(path);
  std::error_code error;
  const std::uintmax_t size_before = fs::file_size(system_path(path), error);
  try {
    files().write(path, bytes, true);
    if (!bytes.empty()) files().flush(path);
  } catch (const file_error&) {
    // A torn chapter at the end would be taken for part of the book by the next update.
    if (!error) {
      try {
        files().truncate(path, size_before);
      } catch (const file_error&) {
        // The caller's message names the first failure; its recovery record covers the rest.
      }
    }
    throw;
  }
}

void check_writable(const fs::path& path) {
  if (path_string(path.filename()).size() > max_file_name_bytes)
    throw file_error("无法写入文件：" + path_string(path) + "（文件名过长）");
  refuse_read_only(path);
  const fs::path probe = temporary_beside(path);
  try {
    files().write(probe, "", false);
  } catch (const file_error& failure) {
    remove_quietly(probe);
    throw naming_target(failure, probe, path);
  } catch (...) {
    remove_quietly(probe);
    throw;
  }
  remove_quietly(probe);
}

bool has_extension(std::string_view file_name, std::string_view extension) {
  if (file_name.size() < extension.size()) return false;
  const std::string_view end = file_name.substr(file_name.size() - extension.size());
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return std::equal(end.begin(), end.end(), extension.begin(),
                    [&](char a, char b) { return lower(a) == lower(b); });
}

std::string fit_file_name(std::string_view stem, std::string_view extension) {
  constexpr std::size_t longest = max_file_name_bytes - derived_suffix_room;
  if (stem.size() + extension.size() <= longest) return std::string(stem) + std::string(extension);
  constexpr std::string_view cut_mark = "\xE2\x80\xA6";  // …
  const std::size_t room = longest - std::min(longest, extension.size() + cut_mark.size());
  return std::string(stem.substr(0, utf8::boundary_at_most(stem, room))) + std::string(cut_mark) +
         std::string(extension);
}

fs::path home_folder() {
#ifdef _WIN32
  if (const wchar_t* profile = _wgetenv(L"USERPROFILE")) return fs::path(profile);
#else
  if (const char* home = std::getenv("HOME"); home && *home) return to_path(home);
#endif
  return fs::current_path();
}

fs::path executable_folder() {
#ifdef _WIN32
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (size == 0) return {};
    // A name that fills the buffer may have been cut short.
    if (size < name.size()) return fs::path(name.substr(0, size)).parent_path();
    name.resize(name.size() * 2);
  }
#else
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : self.parent_path();
#endif
}

fs::path installed_data_folder(std::string_view beside, std::string_view shared,
                               const fs::path& configured, std::string_view marker) {
  std::vector<fs::path> candidates;
  const fs::path executable = executable_folder();
  if (!executable.empty()) {
    candidates.push_back(executable / to_path(beside));
    candidates.push_back(executable.parent_path() / "share" / to_path(shared));
  }
  candidates.push_back(configured);
  std::error_code ignored;
  for (const fs::path& folder : candidates)
    if (!folder.empty() && fs::exists(folder / to_path(marker), ignored)) return folder;
  return {};
}

std::string_view platform_line_break() {
#ifdef _WIN32
  return "\r\n";
#else
  return "\n";
#endif
}

}  // namespace qorel
