/*
 * Polls for a file lock, pausing between tries, and returns either the lock or nothing.
 */
#include "platform/lock_wait.h"

#include "platform/clock.h"

namespace qorel {

std::optional<file_lock> lock_waiting(const fs::path& path, lock_kind kind, double wait_seconds,
                                      double step_seconds,
                                      const std::function<void()>& on_first_wait) {
  // A wait of 1.0 with steps of 0.25 gives 4 pauses and 5 tries, the last after the final pause.
  const int tries = static_cast<int>(wait_seconds / step_seconds);
  for (int attempt = 0;; ++attempt) {
    if (std::optional<file_lock> lock = file_lock::try_lock(path, kind)) return lock;
    if (attempt == tries) return std::nullopt;
    if (attempt == 0 && on_first_wait) on_first_wait();
    pause(step_seconds);
  }
}

}  // namespace qorel
