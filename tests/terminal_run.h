#pragma once
// A program running in a pseudo-terminal, for the end-to-end tests: what it shows as a reader
// sees it, keys typed at it, and its exit status. Every wait has a deadline so that a hanging
// program fails the test instead of stopping the suite. POSIX only (forkpty): on Windows
// `started()` is false and the tests that need it skip themselves.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace qorel::testing {

class terminal_run {
 public:
  // Starts `program` with `arguments` in `work`, its home folder `home`, TERM=xterm.
  terminal_run(const std::string& program, const std::vector<std::string>& arguments,
               const fs::path& home, const fs::path& work);
  ~terminal_run();
  terminal_run(const terminal_run&) = delete;
  terminal_run& operator=(const terminal_run&) = delete;

  bool started() const { return pid_ > 0; }

  // Reads until `text` appears in the output after everything matched before; false at the
  // deadline or when the program closed the terminal first.
  bool expect(std::string_view text);

  void type(std::string_view keys);
  void press_ctrl_c() { type("\x03"); }
  void end_input() { type("\x04"); }

  // The exit status, reading the terminal meanwhile; nothing at the deadline.
  std::optional<int> exit_status();

  // The output so far without escape sequences and carriage returns.
  std::string output() const;

 private:
  // Waits for output until `deadline`; false once the terminal is closed.
  bool read_some(std::chrono::steady_clock::time_point deadline);

  int pid_ = -1;
  int master_ = -1;
  std::string raw_;
  std::size_t matched_ = 0;
  std::optional<int> status_;
};

}  // namespace qorel::testing
