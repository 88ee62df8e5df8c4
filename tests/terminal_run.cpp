/*
 * Runs a program on a pseudo-terminal so that a test can type keys, wait for text and collect the
 * exit status. Whatever is read gathers in raw_, and expect() searches its visible form from
 * matched_ onwards, so expected texts must come in order. Once status_ is set the child has been
 * reaped, and it is neither signalled nor waited for again.
 */
#include "terminal_run.h"

#include "piped_run.h"

#ifndef _WIN32
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#endif

namespace qorel::testing {
namespace {

// The limit of each expect() or exit_status() call, counted from its own start.
constexpr auto patience = std::chrono::seconds(20);

// Terminal output as a reader sees it: escape sequences and carriage returns removed.
std::string visible(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\x1b' && i + 1 < raw.size()) {
      const char kind = raw[i + 1];
      // The index stops on the final byte and the loop steps past it: "\x1b[31mHi\r\n" becomes
      // "Hi\n".
      if (kind == '[') {  // CSI: parameters up to a final byte
        i += 2;
        while (i < raw.size() && !(raw[i] >= '@' && raw[i] <= '~')) ++i;
      } else if (kind == ']') {  // OSC: up to BEL or ST
        i += 2;
        while (i < raw.size() && raw[i] != '\a' && !(raw[i] == '\x1b' && i + 1 < raw.size())) ++i;
        // ST is two characters, ESC and a backslash, so step onto the second.
        if (i < raw.size() && raw[i] == '\x1b') ++i;
      } else {
        ++i;
      }
      continue;
    }
    if (c == '\r') continue;
    out.push_back(c);
  }
  return out;
}

}  // namespace

bool terminal_run::expect(std::string_view text) {
  const auto deadline = clock_type::now() + patience;
  for (;;) {
    // Rebuilt from all bytes every round, because an escape sequence may be split between two
    // reads.
    const std::string seen = visible(raw_);
    const std::size_t at = seen.find(text, matched_);
    if (at != std::string::npos) {
      // The next search starts behind this match, so a prompt expected twice must be printed
      // twice.
      matched_ = at + text.size();
      return true;
    }
    if (clock_type::now() > deadline || !read_some(deadline)) return false;
  }
}

std::string terminal_run::output() const { return visible(raw_); }

#ifndef _WIN32

terminal_run::terminal_run(const std::string& program, const std::vector<std::string>& arguments,
                           const fs::path& home, const fs::path& work) {
  winsize size{};
  size.ws_row = 50;
  size.ws_col = 200;
  // Prepared before the fork, leaving the child only become() to call.
  const program_start start(program, arguments, home, work, {"TERM=xterm"});
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ == 0) start.become();
}

terminal_run::~terminal_run() {
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void terminal_run::type(std::string_view keys) {
  const ssize_t written = write(master_, keys.data(), keys.size());
  ASSERT_EQ(written, static_cast<ssize_t>(keys.size()));
}

std::optional<int> terminal_run::exit_status() {
  const auto deadline = clock_type::now() + patience;
  while (!status_) {
    int status = 0;
    // Exit code 3 gives 3; death by SIGKILL (9) gives 128 + 9 = 137.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      // What the program wrote last may still wait in the terminal when it has exited.
      drain();
      break;
    }
    if (clock_type::now() > deadline) return std::nullopt;
    // Keeps reading while waiting, since a program blocked on a full terminal buffer would never
    // exit.
    read_some(deadline);
  }
  return status_;
}

void terminal_run::kill_now() {
  if (pid_ <= 0 || status_) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void terminal_run::drain() {
  while (read_some(clock_type::now())) {
    pollfd waiting{master_, POLLIN, 0};
    if (poll(&waiting, 1, 0) <= 0) break;
  }
}

// True means that reading may go on, even when nothing came; false means the terminal has ended.
bool terminal_run::read_some(clock_type::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
  pollfd waiting{master_, POLLIN, 0};
  // Waits at most 100 ms so that callers can recheck their conditions, and at least 1 ms even when
  // the deadline has passed.
  const int ready =
      poll(&waiting, 1, static_cast<int>(std::max<long>(1, std::min<long>(100, left.count()))));
  if (ready <= 0) return true;
  char buffer[4096];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;  // EIO: the program is gone
  raw_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

#else

// No pseudo-terminal: nothing is started, and the tests skip themselves before using it.
terminal_run::terminal_run(const std::string&, const std::vector<std::string>&, const fs::path&,
                           const fs::path&) {}
terminal_run::~terminal_run() = default;
void terminal_run::type(std::string_view) {}
std::optional<int> terminal_run::exit_status() { return std::nullopt; }
void terminal_run::kill_now() {}
void terminal_run::drain() {}
bool terminal_run::read_some(clock_type::time_point) { return false; }

#endif

}  // namespace qorel::testing
