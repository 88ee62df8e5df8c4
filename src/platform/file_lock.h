#pragma once
// Locks that the operating system keeps for a process: an open handle of a file, locked for the
// owner's lifetime (flock on POSIX systems, LockFileEx on Windows). The system drops the lock
// when the handle is closed or the process dies, however it dies, so no lock outlives its
// holder; the file itself stays behind and means nothing while no process holds it.
//
// Two handles conflict even within one process, so a process cannot take a lock it already holds
// through another owner. On Windows the lock covers one byte far beyond any data, so the file
// may still be written through other handles while it is held.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files.h"

namespace qorel {

enum class lock_kind {
  exclusive,  // one holder at a time
  shared,     // any number of shared holders, while no one holds it exclusively
};

class file_lock {
 public:
  // Opens `path`, creating an empty file when there is none, and locks it without waiting.
  // Nothing when another handle holds a conflicting lock on it, or when the file was removed
  // from `path` while it was being locked (its lock would guard nothing). Throws `file_error`
  // when the file cannot be opened or created.
  static std::optional<file_lock> try_lock(const fs::path& path,
                                           lock_kind kind = lock_kind::exclusive);

  file_lock(file_lock&& other) noexcept;
  file_lock& operator=(file_lock&& other) noexcept;
  file_lock(const file_lock&) = delete;
  file_lock& operator=(const file_lock&) = delete;
  ~file_lock();

 private:
  explicit file_lock(std::intptr_t handle) : handle_(handle) {}
  void release() noexcept;

  std::intptr_t handle_;  // a file descriptor, or a Windows HANDLE; -1 when moved from
};

// The text by which two spellings of one path compare equal, for naming what belongs to a file
// that may not exist yet: absolute and normal, symbolic links resolved as far as the path
// exists, and on Windows, whose file names ignore case, in upper case.
std::string path_identity(const fs::path& path);

// Removes the file at `path` unless some process holds a lock on it (`file_lock`): for a
// leftover that a live process may still be writing. True when it was removed; false when it was
// held or could not be removed. Never creates a file and never throws.
bool remove_unless_locked(const fs::path& path);

}  // namespace qorel
