#include "modes/book_lock.h"

#include <system_error>

#include "platform/console.h"
#include "platform/digest.h"
#include "platform/lock_wait.h"

namespace qorel {
namespace {

constexpr double wait_step_seconds = 0.25;

// The "locks" folder for `lock_path`; a failure shows when the lock file is made.
void make_locks_folder(const fs::path& lock_path) {
  std::error_code ignored;
  fs::create_directories(system_path(lock_path.parent_path()), ignored);
}

}  // namespace

fs::path book_lock_path(const fs::path& data_folder, const fs::path& book_path) {
  sha256_hasher digest;
  digest.update(path_identity(book_path));
  return data_folder / "locks" / to_path(digest.finish_hex().substr(0, 32) + ".lock");
}

std::optional<book_hold> hold_book(const fs::path& book_path, const program_folders& folders,
                                   const std::string& title, book_report& report) {
  if (folders.data_folder.empty()) return book_hold{};
  const fs::path lock_path = book_lock_path(folders.data_folder, book_path);
  try {
    make_locks_folder(lock_path);
    if (std::optional<file_lock> lock = lock_waiting(
            lock_path, lock_kind::exclusive, book_wait_seconds, wait_step_seconds, [&] {
              print_yellow("《" + title + "》正在被另一个程序使用，等待其完成（最多 " +
                           std::to_string(static_cast<int>(book_wait_seconds)) + " 秒）…");
            }))
      return book_hold{std::move(lock)};
  } catch (const file_error& failure) {
    // A data folder that cannot hold the lock file keeps no run from its book; the reader is
    // told that this run does not keep others out.
    print_yellow(std::string("无法锁定书籍，同时运行的另一个程序可能会同时修改它：") +
                 failure.what());
    return book_hold{};
  }
  const std::string message = "《" + title + "》正在被另一个程序使用，请稍后再试";
  print_red(message);
  report.mark_failed(message);
  return std::nullopt;
}

fs::path shared_files_lock_path(const fs::path& data_folder) {
  // Book lock files are named by hex digits only, so this name is never a book's.
  return data_folder / "locks" / "shared-files.lock";
}

shared_file_hold hold_shared_file(const fs::path& file) {
  const fs::path lock_path = shared_files_lock_path(file.parent_path());
  std::optional<file_lock> lock;
  try {
    // Inside the data folder only: a missing one is not made here, so the write that follows
    // fails as it would without the lock.
    std::error_code ignored;
    fs::create_directory(system_path(lock_path.parent_path()), ignored);
    lock = lock_waiting(lock_path, lock_kind::exclusive, shared_file_wait_seconds,
                        shared_file_wait_step_seconds);
  } catch (const file_error&) {
    return shared_file_hold{};
  }
  if (!lock) throw file_error(path_string(file) + " 正在被另一个程序使用，请稍后再试");
  return shared_file_hold{std::move(lock)};
}

}  // namespace qorel
