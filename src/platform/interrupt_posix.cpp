#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/interrupt.h"

namespace qorel {
namespace {

std::atomic<bool> pending{false};
int wake_pipe[2] = {-1, -1};

void make_pipe() {
  if (wake_pipe[0] >= 0) return;
  if (pipe(wake_pipe) != 0) return;
  for (int fd : wake_pipe) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

void on_sigint(int) { deliver_interrupt(); }

void drain_pipe() {
  char buffer[64];
  while (read(wake_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

// The pipe must exist before any wait polls it, also in tests that never install the handler.
const bool pipe_ready = (make_pipe(), true);

}  // namespace

void install_interrupt_handler() {
  make_pipe();
  struct sigaction action {};
  action.sa_handler = on_sigint;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: blocking calls return so the waits notice at once
  sigaction(SIGINT, &action, nullptr);
}

// Async-signal-safe: an atomic store and a write().
void deliver_interrupt() {
  pending.store(true);
  if (wake_pipe[1] >= 0) {
    const int saved = errno;
    [[maybe_unused]] auto n = write(wake_pipe[1], "!", 1);
    errno = saved;
  }
}

bool interrupt_pending(bool take) {
  if (!take) return pending.load();
  if (!pending.exchange(false)) return false;
  drain_pipe();
  return true;
}

void throw_if_interrupted() {
  if (interrupt_pending(true)) throw user_interrupt();
}

int interrupt_wait_fd() {
  (void)pipe_ready;
  return wake_pipe[0];
}

}  // namespace qorel
