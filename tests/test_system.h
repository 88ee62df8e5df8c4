#pragma once
// The few operating-system calls the tests make, each with its POSIX and its Windows part:
// environment variables, running a command, and skipping a test that cannot run on Windows.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/files.h"

namespace qorel::testing {

// Sets an environment variable while this lives, then restores the earlier value (or its
// absence). UTF-8 names and values.
class environment_override {
 public:
  environment_override(std::string name, const std::string& value);
  ~environment_override();
  environment_override(const environment_override&) = delete;
  environment_override& operator=(const environment_override&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// The variable `home_folder()` reads: HOME, or USERPROFILE on Windows.
const char* home_variable();

struct command_result {
  std::string output;  // standard output (and standard error where the command redirects it)
  int status = -1;     // exit status, -1 when the command could not run or did not exit
};

// Runs `command` through the shell. Test-controlled commands only.
command_result run_command(const std::string& command);

// `utf8` in the system's default text encoding, as a user's editor would save it: unchanged on
// POSIX systems, the ANSI code page on Windows (characters it lacks become "?").
std::string system_text(const std::string& utf8);

// For a server process that runs until it is told to stop (SIGINT or SIGTERM; Ctrl+C or Ctrl+Break
// on Windows). Call `prepare_for_stop_signals` before any thread starts: on POSIX it also puts
// the process in a process group of its own, so that a Ctrl+C typed into a program started
// beside it in the same terminal does not stop it.
void prepare_for_stop_signals();
void wait_for_stop_signal();

// True on Windows builds: tests that need a pseudo-terminal, fork or Java skip themselves there.
constexpr bool on_windows =
#ifdef _WIN32
    true;
#else
    false;
#endif

}  // namespace qorel::testing

// Skips the current test on Windows, saying why.
#define QOREL_SKIP_ON_WINDOWS(why) \
  if (::qorel::testing::on_windows) GTEST_SKIP() << "not on Windows: " << (why)
