// The real file doorway on Windows.

#include <windows.h>

#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"

namespace qorel {
namespace {

// The operating system's reason, in Chinese where the program has words for it.
std::string cause(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "磁盘空间不足";
    case ERROR_WRITE_PROTECT:
      return "磁盘有写保护";
    case ERROR_ACCESS_DENIED:
      return "没有写入权限";
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
      return "文件夹不存在";
    case ERROR_FILENAME_EXCED_RANGE:
      return "文件名过长";
    case ERROR_INVALID_NAME:
      return "文件名无效";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "文件正被其他程序使用";
    default:
      return std::system_category().message(static_cast<int>(error));
  }
}

[[noreturn]] void fail(std::string_view what, const fs::path& path, DWORD error) {
  throw file_error(std::string(what) + "：" + path_string(path) + "（" + cause(error) + "）");
}

// The `\\?\` form of a path for the wide calls: past MAX_PATH (260) characters only this form
// reaches the file where the system does not allow long paths to every program. The system takes
// this form as it stands, so the path is first made absolute and normal as the system would
// (GetFullPathNameW: the working folder, "..", forward slashes).
std::wstring long_form(const fs::path& path) {
  const std::wstring& given = path.native();
  if (given.starts_with(LR"(\\?\)") || given.starts_with(LR"(\\.\)")) return given;
  DWORD size = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  if (size == 0) return given;
  std::wstring full(size, L'\0');
  size = GetFullPathNameW(given.c_str(), size, full.data(), nullptr);
  if (size == 0 || size >= full.size()) return given;
  full.resize(size);
  if (full.starts_with(LR"(\\.\)")) return full;  // a device such as \\.\CON
  if (full.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + full.substr(2);
  return LR"(\\?\)" + full;
}

// Closes the handle when the scope ends.
struct handle_owner {
  HANDLE handle;
  ~handle_owner() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

}  // namespace

void file_doorway::write(const fs::path& path, std::string_view bytes, bool append) {
  handle_owner file{CreateFileW(long_form(path).c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE,
                                FILE_SHARE_READ, nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.handle == INVALID_HANDLE_VALUE)
    fail(append ? "无法打开文件追加内容" : "无法写入文件", path, GetLastError());
  while (!bytes.empty()) {
    const DWORD piece = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file.handle, bytes.data(), piece, &written, nullptr) || written == 0)
      fail(append ? "追加内容失败" : "写入文件失败", path, GetLastError());
    bytes.remove_prefix(written);
  }
}

void file_doorway::write_at(const fs::path& path, std::uint64_t offset, std::string_view bytes) {
  handle_owner file{CreateFileW(long_form(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.handle == INVALID_HANDLE_VALUE) fail("无法写入文件", path, GetLastError());
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file.handle, at, nullptr, FILE_BEGIN))
    fail("写入文件失败", path, GetLastError());
  while (!bytes.empty()) {
    const DWORD piece = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file.handle, bytes.data(), piece, &written, nullptr) || written == 0)
      fail("写入文件失败", path, GetLastError());
    bytes.remove_prefix(written);
  }
}

void file_doorway::flush(const fs::path& path) {
  handle_owner file{CreateFileW(long_form(path).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(file.handle))
    fail("写入文件失败", path, GetLastError());
}

// Windows cannot flush a folder's entries; MoveFileEx's write-through covers the rename.
void file_doorway::flush_folder(const fs::path&) {}

void file_doorway::rename(const fs::path& from, const fs::path& to) {
  if (!MoveFileExW(long_form(from).c_str(), long_form(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    fail("无法替换文件", to, GetLastError());
}

fs::path system_path(const fs::path& path) { return fs::path(long_form(path)); }

// FindFirstFileExW on the long form: past 260 characters the runtime's own listing (_wopendir,
// under std::filesystem) gives the entries of another folder, even in the `\\?\` form.
std::vector<std::string> file_names_in(const fs::path& folder) {
  WIN32_FIND_DATAW entry;
  const std::wstring pattern = long_form(folder) + L"\\*";
  const HANDLE found =
      FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  if (found == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const std::string reason = error == ERROR_ACCESS_DENIED ? "没有读取权限"
                               : error == ERROR_DIRECTORY   ? "不是文件夹"
                                                            : cause(error);
    throw file_error("无法读取文件夹：" + path_string(folder) + "（" + reason + "）");
  }
  std::vector<std::string> names;
  do {
    if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0)
      names.push_back(path_string(fs::path(entry.cFileName)));
  } while (FindNextFileW(found, &entry));
  const DWORD error = GetLastError();
  FindClose(found);
  if (error != ERROR_NO_MORE_FILES)
    throw file_error("无法读取文件夹：" + path_string(folder) + "（" + cause(error) + "）");
  return names;
}

}  // namespace qorel
