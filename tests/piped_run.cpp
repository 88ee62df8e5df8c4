/*
 * Runs a program with its standard output and standard error caught in pipes, once for POSIX and
 * once for Windows. On POSIX the arguments and environment are laid out before the fork, and one
 * poll loop reads both pipes until they end or the deadline passes. On Windows a thread reads each
 * pipe while the caller waits for the process. Both ways kill a program that overstays and wait
 * for its end before closing the read ends.
 */
#include "piped_run.h"

#include <chrono>
#include <sstream>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#else
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "child_process.h"
#endif

namespace qorel::testing {
namespace {

// Long enough for any run of the tests on a busy machine; it only ends a run that hangs.
constexpr std::chrono::seconds run_deadline{30};

}  // namespace

// A final line end adds no empty entry: "{}\r\n{}\r\n" gives two values. An empty line in between
// reaches the parser and throws, as does any line that is not JSON.
std::vector<nlohmann::json> json_lines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(nlohmann::json::parse(line));
  }
  return lines;
}

std::string printed_path(const fs::path& path) { return path_string(fs::weakly_canonical(path)); }

#ifndef _WIN32

program_start::program_start(const std::string& program, const std::vector<std::string>& arguments,
                             const fs::path& home, const fs::path& work,
                             const std::vector<std::string>& environment)
    : program_(program), work_(work.string()), arguments_(arguments) {
  std::vector<std::string> added = environment;
  added.push_back("HOME=" + home.string());
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    const std::string_view name = variable.substr(0, variable.find('='));
    // The '=' must come right after the name, so an added "PATHEXT=x" does not displace the
    // inherited PATH: its character 4 is 'E'.
    const bool replaced = std::any_of(added.begin(), added.end(), [&](const std::string& a) {
      return a.size() > name.size() && a.compare(0, name.size(), name) == 0 &&
             a[name.size()] == '=';
    });
    if (!replaced) environment_.emplace_back(variable);
  }
  environment_.insert(environment_.end(), added.begin(), added.end());
  // The pointers are taken only once the strings are all in place, since a growing vector would
  // move them. They point into this object's own members, so a copy of the object would still
  // point into the original. Both arrays end in a null pointer, as execve requires.
  argv_.push_back(program_.data());
  for (std::string& a : arguments_) argv_.push_back(a.data());
  argv_.push_back(nullptr);
  for (std::string& e : environment_) envp_.push_back(e.data());
  envp_.push_back(nullptr);
}

void program_start::become() const {
  // _exit skips the exit handlers and stream buffers the child inherited from the test process.
  // 126 means the folder could not be entered, 127 that execve returned, which it does only on
  // failure.
  if (chdir(work_.c_str()) != 0) _exit(126);
  execve(program_.c_str(), argv_.data(), envp_.data());
  _exit(127);
}

piped_result piped_run(const std::string& program, const std::vector<std::string>& arguments,
                       const fs::path& home, const fs::path& work,
                       const std::function<bool(const std::string&)>& interrupt_when) {
  piped_result result;
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0) return result;
  if (pipe(err_pipe) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return result;
  }
  const program_start start(program, arguments, home, work);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    close(out_pipe[0]);
    close(err_pipe[0]);
    // The descriptor closes itself at the exec; its duplicate on standard input stays open and
    // gives end of file at once.
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing < 0 || dup2(nothing, STDIN_FILENO) < 0) _exit(126);
    start.become();
  }
  // The parent must drop its write ends, or its reads would never see the end of the pipes.
  close(out_pipe[1]);
  close(err_pipe[1]);
  result.started = pid > 0;
  bool interrupted = false;
  bool open[2] = {result.started, result.started};
  const int fds[2] = {out_pipe[0], err_pipe[0]};
  const auto deadline = std::chrono::steady_clock::now() + run_deadline;
  while ((open[0] || open[1]) && std::chrono::steady_clock::now() < deadline) {
    pollfd waiting[2] = {{fds[0], static_cast<short>(open[0] ? POLLIN : 0), 0},
                         {fds[1], static_cast<short>(open[1] ? POLLIN : 0), 0}};
    // A timeout or an interrupted poll goes back to the loop's condition, so the deadline is
    // checked at least about every 100 ms even when the program is silent.
    if (poll(waiting, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hang-up can come with bytes still in the pipe, so it too leads to a read; only a read of
      // nothing, or a failed one, marks the pipe as ended.
      if ((waiting[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i], buffer, sizeof buffer);
      if (n <= 0) {
        open[i] = false;
        continue;
      }
      (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      // The condition gets all of standard error so far, so words split between two reads are
      // still found.
      if (i == 1 && !interrupted && interrupt_when && interrupt_when(result.err)) {
        interrupted = true;
        kill(pid, SIGINT);
      }
    }
  }
  if (result.started) {
    // The kill comes before the wait, which has no deadline of its own.
    if (open[0] || open[1]) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal, SIGINT included, has no exit status and leaves the -1.
    if (!open[0] && !open[1] && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  }
  close(fds[0]);
  close(fds[1]);
  return result;
}

#else

namespace {

// Reads `pipe` to its end into `into`, calling `grew` after each piece.
void read_to_end(HANDLE pipe, std::string& into, const std::function<void()>& grew) {
  char buffer[4096];
  DWORD got = 0;
  // ReadFile fails once the write ends are closed and the pipe is empty, which ends the loop.
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    into.append(buffer, got);
    if (grew) grew();
  }
}

}  // namespace

piped_result piped_run(const std::string& program, const std::vector<std::string>& arguments,
                       const fs::path& home, const fs::path& work,
                       const std::function<bool(const std::string&)>& interrupt_when) {
  piped_result result;
  // The program's home on Windows is the user's profile folder; HOME too, for anything that
  // reads it.
  const std::string home_text = path_string(home);
  const std::optional<child_handles> child =
      start_child({.program = to_path(program),
                   .arguments = arguments,
                   .work = work,
                   .variables = {{"USERPROFILE", home_text}, {"HOME", home_text}},
                   .error_pipe = true});
  if (!child) return result;
  result.started = true;
  bool asked = false;
  // Each pipe has its own reader: a program blocked on a full standard error pipe would
  // otherwise never finish its standard output, nor the other way round.
  std::thread out_reader([&] { read_to_end(child->output, result.out, {}); });
  // The condition runs on this thread, which alone touches `asked` and, until the join,
  // `result.err`.
  std::thread err_reader([&] {
    read_to_end(child->error, result.err, [&] {
      if (asked || !interrupt_when || !interrupt_when(result.err)) return;
      asked = true;
      ADD_FAILURE() << "Ctrl+C cannot be sent to a piped run on Windows; the test must skip there";
    });
  });
  const bool ended =
      WaitForSingleObject(child->process,
                          static_cast<DWORD>(std::chrono::milliseconds(run_deadline).count())) ==
      WAIT_OBJECT_0;
  // Ending the process also ends the readers, so the joins below return.
  if (!ended) {
    TerminateProcess(child->process, 1);
    WaitForSingleObject(child->process, INFINITE);
  }
  // The pipes end with the program, which alone holds their other ends.
  out_reader.join();
  err_reader.join();
  DWORD status = 0;
  // The code of a terminated program is the 1 given above, not its own, so the status stays -1.
  if (ended && GetExitCodeProcess(child->process, &status))
    result.status = static_cast<int>(status);
  CloseHandle(child->process);
  CloseHandle(child->output);
  CloseHandle(child->error);
  return result;
}

#endif

}  // namespace qorel::testing
