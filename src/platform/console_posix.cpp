#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/interrupt.h"

namespace qorel {
namespace {

class posix_console final : public console_device {
 public:
  std::string read_line() override {
    std::fflush(stdout);
    for (;;) {
      if (auto line = take_line()) return *line;
      wait_for_input();
      char chunk[4096];
      const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
      if (n > 0) {
        pending_.append(chunk, static_cast<std::size_t>(n));
      } else if (n == 0) {
        if (pending_.empty()) throw input_ended();
        std::string last;
        last.swap(pending_);
        return last;
      } else if (errno != EINTR && errno != EAGAIN) {
        throw input_ended();
      }
    }
  }

  void write(std::string_view bytes) override {
    std::fwrite(bytes.data(), 1, bytes.size(), messages_);
    std::fflush(messages_);
  }

  void write_result(std::string_view bytes) override {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
  }

  void send_messages_to_standard_error() override {
    messages_ = stderr;
    messages_fd_ = STDERR_FILENO;
  }

  // What `clear` writes on common terminals: cursor home, erase the screen and the scrollback.
  // Only to a terminal: piped output stays plain text.
  void clear_screen() override {
    if (isatty(STDOUT_FILENO) == 0) return;
    write_result("\x1b[H\x1b[2J\x1b[3J");
  }

  void clear_stdin() override {
    // Keys typed during a download must not answer the next prompt. Where standard input is no
    // terminal (a pipe, a file) there is no queue to discard and the input is left alone.
    if (isatty(STDIN_FILENO)) {
      // Only the input queue: on a pseudo-terminal, discarding the output queue drops the last
      // messages of the download (such as "文件已保存！") that the terminal has not shown yet.
      tcflush(STDIN_FILENO, TCIFLUSH);
      pending_.clear();
    }
  }

  bool is_terminal() const override { return isatty(messages_fd_) != 0; }

  bool wants_colour() const override { return is_terminal() && colour_allowed_by_environment(); }

  std::size_t columns() const override {
    winsize size{};
    if (ioctl(messages_fd_, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
  }

 private:
  std::optional<std::string> take_line() {
    const auto end = pending_.find('\n');
    if (end == std::string::npos) return std::nullopt;
    std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

  // Blocks until standard input is readable or Ctrl+C arrives.
  static void wait_for_input() {
    for (;;) {
      throw_if_interrupted();
      pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {interrupt_wait_fd(), POLLIN, 0}};
      const int ready = poll(fds, 2, -1);
      throw_if_interrupted();
      if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) return;
    }
  }

  std::string pending_;
  std::FILE* messages_ = stdout;
  int messages_fd_ = STDOUT_FILENO;
};

}  // namespace

console_device& standard_console() {
  static posix_console device;
  return device;
}

void init_console() {}

}  // namespace qorel
