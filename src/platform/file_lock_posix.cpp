// File locks on POSIX systems: flock, which locks the open file (not the process), so that two
// handles of one process conflict as two processes do, and which the system drops with the
// last descriptor.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/file_lock.h"

namespace qorel {
namespace {

int open_retrying(const fs::path& path, int flags) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

bool lock_now(int fd, lock_kind kind) {
  const int operation = (kind == lock_kind::exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  for (;;) {
    if (::flock(fd, operation) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Whether `path` still names the file open as `fd`: another process may have removed it (and
// another file may stand there now) between the open and the lock.
bool still_at(int fd, const fs::path& path) {
  struct stat open_file {};
  struct stat named {};
  return ::fstat(fd, &open_file) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

}  // namespace

std::optional<file_lock> file_lock::try_lock(const fs::path& path, lock_kind kind) {
  const int fd = open_retrying(path, O_RDONLY | O_CREAT);
  if (fd < 0)
    throw file_error("无法打开文件：" + path_string(path) + "（" +
                     std::generic_category().message(errno) + "）");
  if (!lock_now(fd, kind) || !still_at(fd, path)) {
    ::close(fd);
    return std::nullopt;
  }
  return file_lock(fd);
}

void file_lock::release() noexcept {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

std::string path_identity(const fs::path& path) {
  // Absolute first: a relative path whose file does not exist yet stays relative otherwise.
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error).lexically_normal();
  fs::path full = fs::weakly_canonical(absolute, error);
  if (error) full = absolute;
  return path_string(full);
}

bool remove_unless_locked(const fs::path& path) {
  const int fd = open_retrying(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  // Unlinking while holding the lock: a writer that locks after this finds its file gone and
  // takes another name.
  const bool removed =
      lock_now(fd, lock_kind::exclusive) && still_at(fd, path) && ::unlink(path.c_str()) == 0;
  ::close(fd);
  return removed;
}

}  // namespace qorel
