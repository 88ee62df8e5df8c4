// The real file doorway on POSIX systems.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"

namespace qorel {
namespace {

// The operating system's reason, in Chinese where the program has words for it.
std::string cause(int error) {
  switch (error) {
    case ENOSPC:
      return "磁盘空间不足";
#ifdef EDQUOT
    case EDQUOT:
      return "超出磁盘配额";
#endif
    case EROFS:
      return "文件系统为只读";
    case EACCES:
    case EPERM:
      return "没有写入权限";
    case ENOENT:
      return "文件夹不存在";
    case ENOTDIR:
      return "路径中的某一段不是文件夹";
    case ENAMETOOLONG:
      return "文件名过长";
    case EISDIR:
      return "目标是一个文件夹";
    case EIO:
      return "磁盘读写错误";
    default:
      return std::generic_category().message(error);
  }
}

[[noreturn]] void fail(std::string_view what, const fs::path& path, int error) {
  throw file_error(std::string(what) + "：" + path_string(path) + "（" + cause(error) + "）");
}

// The Ctrl+C handler is installed without SA_RESTART, so a signal can end open with EINTR; that
// case is tried again. `mode` matters only with O_CREAT.
int open_retrying(const fs::path& path, int flags, mode_t mode = 0) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

}  // namespace

void file_doorway::write(const fs::path& path, std::string_view bytes, bool append) {
  // O_TRUNC empties an existing file at once, so a write that fails later leaves it cut short. The
  // umask narrows 0666.
  const int fd = open_retrying(path, O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0666);
  if (fd < 0) fail(append ? "无法打开文件追加内容" : "无法写入文件", path, errno);
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // errno is saved before close can overwrite it. A return of zero sets no errno, so EIO
      // stands in.
      const int error = written < 0 ? errno : EIO;
      ::close(fd);
      fail(append ? "追加内容失败" : "写入文件失败", path, error);
    }
    // write may take fewer bytes than asked: of 10 bytes with 4 taken, the next round sends the
    // remaining 6.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(fd) != 0 && errno != EINTR)
    fail(append ? "追加内容失败" : "写入文件失败", path, errno);
}

void file_doorway::write_at(const fs::path& path, std::uint64_t offset, std::string_view bytes) {
  // Without O_TRUNC, the bytes outside the written range keep their contents.
  const int fd = open_retrying(path, O_WRONLY | O_CREAT, 0666);
  if (fd < 0) fail("无法写入文件", path, errno);
  auto at = static_cast<off_t>(offset);
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), at);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int error = written < 0 ? errno : EIO;
      ::close(fd);
      fail("写入文件失败", path, error);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    // pwrite leaves the descriptor's own position alone, so the offset advances by hand: 4 bytes
    // written at 100 make the next call start at 104.
    at += written;
  }
  if (::close(fd) != 0 && errno != EINTR) fail("写入文件失败", path, errno);
}

void file_doorway::flush(const fs::path& path) {
  // fsync works on the file rather than on this descriptor's writes, so a read-only open is
  // enough. Without O_CREAT, a missing file is an error.
  const int fd = open_retrying(path, O_RDONLY);
  if (fd < 0) fail("写入文件失败", path, errno);
  const int result = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (result != 0) fail("写入文件失败", path, error);
}

void file_doorway::flush_folder(const fs::path& folder) {
  // Best effort: some file systems cannot flush a folder, and the file itself is safe already.
  const int fd = open_retrying(folder.empty() ? fs::path(".") : folder, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

fs::path system_path(const fs::path& path) { return path; }

std::vector<std::string> file_names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // A failed open or increment sets `error`, which ends the loop and is told apart from a normal
  // end below.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    // Symbolic links are followed; an entry whose type cannot be read is skipped rather than
    // failing the listing.
    if (it->is_regular_file(ignored)) names.push_back(path_string(it->path().filename()));
  }
  if (!error) return names;
  const int code = error.value();
  // `cause` words a refusal as missing write permission, which would mislead here, so reading has
  // its own words.
  const std::string reason = code == EACCES || code == EPERM ? "没有读取权限"
                             : code == ENOTDIR               ? "不是文件夹"
                                                             : cause(code);
  throw file_error("无法读取文件夹：" + path_string(folder) + "（" + reason + "）");
}

void file_doorway::rename(const fs::path& from, const fs::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) fail("无法替换文件", to, errno);
}

}  // namespace qorel
