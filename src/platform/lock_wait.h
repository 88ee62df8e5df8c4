#pragma once
// Waiting for a file lock (platform/file_lock.h) that another process holds: tried again after
// each short pause, up to a bound, so that no run waits for ever on another.

#include <functional>
#include <optional>

#include "platform/file_lock.h"
#include "platform/files.h"

namespace qorel {

// Takes the lock on `path`, trying again after each pause of `step_seconds` while another holder
// has it, for `wait_seconds` in all; `on_first_wait` runs once, before the first pause. Counted
// in pauses rather than by the clock, so that a run whose pauses are cut short (the tests) gives
// up at once. Nothing when the lock was still held at the end. Throws `file_error` as
// `file_lock::try_lock` does, and `user_interrupt` when Ctrl+C ends a pause.
std::optional<file_lock> lock_waiting(const fs::path& path, lock_kind kind, double wait_seconds,
                                      double step_seconds,
                                      const std::function<void()>& on_first_wait = {});

}  // namespace qorel
