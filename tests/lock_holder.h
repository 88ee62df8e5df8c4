#pragma once
// Another process that holds a lock (platform/file_lock.h): this test program started again to
// run only the test `LockHolder.HoldsTheLockItIsGiven`, which takes the lock file named in its
// environment, says so on its standard output and keeps the lock until it is killed, or until
// its standard input ends because the test that started it is gone.

#include <cstdint>
#include <optional>

#include "platform/file_lock.h"
#include "platform/files.h"

namespace qorel::testing {

class lock_holder {
 public:
  // Starts the holder of `lock_path` and returns once it holds the lock or has ended.
  lock_holder(const fs::path& lock_path, lock_kind kind);
  ~lock_holder();
  lock_holder(const lock_holder&) = delete;
  lock_holder& operator=(const lock_holder&) = delete;

  // Whether the holder took the lock (and has not been killed since).
  bool holds() const { return holds_; }
  // Ends the holder outright (SIGKILL, TerminateProcess), as a crash would, and returns once it
  // has ended.
  void kill();

 private:
  bool holds_ = false;
  std::intptr_t process_ = -1;  // a process id, or a Windows process HANDLE; -1 when ended
  std::intptr_t input_ = -1;    // the write end of the holder's standard input
};

// The lock that the holder test is to take, when this process is a holder; nothing otherwise.
struct lock_to_hold {
  fs::path path;
  lock_kind kind;
};
std::optional<lock_to_hold> lock_asked_for();

// In the holder: takes `lock`, says on standard output whether it holds it, and returns once
// standard input ends.
void hold_until_input_ends(const lock_to_hold& lock);

}  // namespace qorel::testing
