// File locks on Windows: LockFileEx on one byte far beyond any data. Windows byte-range locks
// are binding on every other handle, so a lock over the data would make the writes of the
// program's own file doorway fail; a byte past any book's end conflicts only with other locks.
// The system drops the lock when the handle is closed or the process ends.

#include <windows.h>

#include <string>
#include <system_error>

#include "platform/file_lock.h"

namespace qorel {
namespace {

// The locked byte: offset 2^62.
constexpr DWORD locked_offset_low = 0;
constexpr DWORD locked_offset_high = 0x40000000;

// Every sharing is allowed: the doorway writes, flushes and renames a locked temporary file
// through handles of its own, and another process must be able to open a lock file to try it.
HANDLE open_shared(const fs::path& path, DWORD disposition) {
  return CreateFileW(system_path(path).c_str(), GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// `text` without the "\\?\" that lifts the old length limit ("\\?\UNC\host\..." is "\\host\...").
std::wstring without_long_path_prefix(const std::wstring& text) {
  if (text.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + text.substr(8);
  if (text.starts_with(L"\\\\?\\")) return text.substr(4);
  return text;
}

bool lock_now(HANDLE handle, lock_kind kind) {
  OVERLAPPED place{};
  place.Offset = locked_offset_low;
  place.OffsetHigh = locked_offset_high;
  const DWORD flags =
      LOCKFILE_FAIL_IMMEDIATELY | (kind == lock_kind::exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  return LockFileEx(handle, flags, 0, 1, 0, &place) != 0;
}

// Whether the file is still there: another process may have removed it between the open and the
// lock (it then goes when the last handle closes).
bool still_there(HANDLE handle) {
  FILE_STANDARD_INFO info{};
  return GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info) &&
         !info.DeletePending;
}

}  // namespace

std::optional<file_lock> file_lock::try_lock(const fs::path& path, lock_kind kind) {
  const HANDLE handle = open_shared(path, OPEN_ALWAYS);
  if (handle == INVALID_HANDLE_VALUE)
    throw file_error("无法打开文件：" + path_string(path) + "（" +
                     std::system_category().message(static_cast<int>(GetLastError())) + "）");
  if (!lock_now(handle, kind) || !still_there(handle)) {
    CloseHandle(handle);
    return std::nullopt;
  }
  return file_lock(reinterpret_cast<std::intptr_t>(handle));
}

void file_lock::release() noexcept {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

std::string path_identity(const fs::path& path) {
  std::error_code error;
  fs::path full = fs::absolute(path, error);
  if (error) full = path;
  full = full.lexically_normal();
  // Only the folder is looked up on disk: the book itself may not exist yet (a download holds
  // its lock before writing it), and the standard library spells an existing and a missing file
  // of one long-path folder differently ("\\?\C:\..." against "C:\?\C:\...").
  const fs::path folder = fs::canonical(system_path(full.parent_path()), error);
  std::wstring text = full.native();
  if (!error) text = without_long_path_prefix(folder.native()) + L'\\' + full.filename().native();
  if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return path_string(fs::path(text));
}

bool remove_unless_locked(const fs::path& path) {
  const HANDLE handle = open_shared(path, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) return false;
  // Removed while locked: a writer that locks after this finds it pending deletion and takes
  // another name. The file goes when the last handle closes.
  const bool removed = lock_now(handle, lock_kind::exclusive) && still_there(handle) &&
                       DeleteFileW(system_path(path).c_str()) != 0;
  CloseHandle(handle);
  return removed;
}

}  // namespace qorel
