#pragma once
// The real program (qorel_testbed) run in a pseudo-terminal, for end-to-end tests: what it shows
// with escape sequences removed, typing, Ctrl+C, end of input and its exit status. Every wait has
// a deadline, so that a hanging program fails the test instead of stopping the suite.
// POSIX only: the pseudo-terminal comes from forkpty.

#ifndef _WIN32

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fake_site.h"
#include "platform/files.h"

namespace qorel::testing {

using clock_type = std::chrono::steady_clock;
inline constexpr auto patience = std::chrono::seconds(20);

// Terminal output as a reader sees it: escape sequences and carriage returns removed.
inline std::string visible(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\x1b' && i + 1 < raw.size()) {
      const char kind = raw[i + 1];
      if (kind == '[') {  // CSI: parameters up to a final byte
        i += 2;
        while (i < raw.size() && !(raw[i] >= '@' && raw[i] <= '~')) ++i;
      } else if (kind == ']') {  // OSC: up to BEL or ST
        i += 2;
        while (i < raw.size() && raw[i] != '\a' && !(raw[i] == '\x1b' && i + 1 < raw.size())) ++i;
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

// The testbed running in a pseudo-terminal.
class terminal_run {
 public:
  terminal_run(const std::vector<std::string>& arguments, const fs::path& home,
               const fs::path& work) {
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 200;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(work.c_str()) != 0) _exit(126);
      setenv("HOME", home.c_str(), 1);
      setenv("TERM", "xterm", 1);
      std::vector<char*> argv;
      static std::string program = QOREL_TESTBED_PATH;
      argv.push_back(program.data());
      for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }
  ~terminal_run() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  terminal_run(const terminal_run&) = delete;
  terminal_run& operator=(const terminal_run&) = delete;

  bool started() const { return pid_ > 0; }

  // Reads until `text` appears in the output after everything matched before; false at the
  // deadline or when the program closed the terminal first.
  bool expect(std::string_view text) {
    const auto deadline = clock_type::now() + patience;
    for (;;) {
      const std::string seen = visible(raw_);
      const std::size_t at = seen.find(text, matched_);
      if (at != std::string::npos) {
        matched_ = at + text.size();
        return true;
      }
      if (clock_type::now() > deadline || !read_some(deadline)) return false;
    }
  }

  void type(std::string_view keys) {
    const ssize_t written = write(master_, keys.data(), keys.size());
    ASSERT_EQ(written, static_cast<ssize_t>(keys.size()));
  }
  void press_ctrl_c() { type("\x03"); }
  void end_input() { type("\x04"); }

  // The exit status, reading the terminal meanwhile; nothing at the deadline.
  std::optional<int> exit_status() {
    const auto deadline = clock_type::now() + patience;
    while (!status_) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (clock_type::now() > deadline) return std::nullopt;
      read_some(deadline);
    }
    return status_;
  }

  std::string output() const { return visible(raw_); }

  // Ends the program at once with SIGKILL, as a crash or a power cut would, and waits for it.
  void kill_now() {
    if (pid_ <= 0 || status_) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Reads what the program printed meanwhile, without waiting.
  void drain() {
    while (read_some(clock_type::now())) {
      pollfd waiting{master_, POLLIN, 0};
      if (poll(&waiting, 1, 0) <= 0) break;
    }
  }

 private:
  // Waits for output until `deadline`; false once the terminal is closed.
  bool read_some(clock_type::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
    pollfd waiting{master_, POLLIN, 0};
    const int ready =
        poll(&waiting, 1, static_cast<int>(std::max<long>(1, std::min<long>(100, left.count()))));
    if (ready <= 0) return true;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO: the program is gone
    raw_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  std::string raw_;
  std::size_t matched_ = 0;
  std::optional<int> status_;
};

// The options that point the testbed at `site`.
inline std::vector<std::string> testbed_options(const fake_site& site) {
  const endpoints e = site.endpoint_settings();
  return {"--site-origin",      e.site_origin,      "--content-api-origin", e.content_api_origin,
          "--share-link-host",  e.share_link_host,  "--release-api-url",    e.release_api_url,
          "--release-page-url", e.release_page_url, "--doc-base-url",       e.doc_base_url};
}

// The agreement already accepted in `home`, so that the program goes straight to the menu.
inline void accept_agreement(const fake_site& site, const fs::path& home) {
  const endpoints e = site.endpoint_settings();
  fs::create_directories(home / "qorel_data");
  write_bytes(home / "qorel_data" / "eula.txt",
              "eula_url: " + e.doc_base_url + "EULA.md\nlicense_url: " + e.doc_base_url +
                  "LICENSE.md\nagreed: \nyes\neula_date: \n2024-05-01\n\n");
}

}  // namespace qorel::testing

#endif  // _WIN32
