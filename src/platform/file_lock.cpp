/*
 * Moves a lock between owners: the source is left with -1, so the handle is closed only once.
 */
#include "platform/file_lock.h"

#include <utility>

namespace qorel {

file_lock::file_lock(file_lock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

file_lock& file_lock::operator=(file_lock&& other) noexcept {
  // Without this test, self-assignment would release the lock being kept.
  if (this != &other) {
    release();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

file_lock::~file_lock() { release(); }

}  // namespace qorel
