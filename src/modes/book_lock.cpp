#include "modes/book_lock.h"

#include <system_error>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/digest.h"

namespace qorel {
namespace {

constexpr double wait_step_seconds = 0.25;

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
  // Counted in pauses rather than by the clock, so that a run whose pauses are cut short (the
  // tests) also gives up at once.
  const int tries = static_cast<int>(book_wait_seconds / wait_step_seconds);
  try {
    std::error_code ignored;
    fs::create_directories(system_path(lock_path.parent_path()), ignored);
    for (int attempt = 0;; ++attempt) {
      if (std::optional<file_lock> lock = file_lock::try_lock(lock_path))
        return book_hold{std::move(lock)};
      if (attempt == tries) break;
      if (attempt == 0)
        print_yellow("《" + title + "》正在被另一个程序使用，等待其完成（最多 " +
                     std::to_string(static_cast<int>(book_wait_seconds)) + " 秒）…");
      pause(wait_step_seconds);
    }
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

}  // namespace qorel
