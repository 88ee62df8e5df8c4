/*
 * Runs this test program a second time as a child that holds a file lock, and ends that child on
 * demand. The constructor passes the lock's path and kind in two environment variables, then reads
 * the child's output until one of two fixed lines tells the outcome. In the child,
 * `lock_asked_for` reads the variables back and `hold_until_input_ends` takes the lock, prints the
 * line and waits. The parent keeps the write end of the child's input open, since closing it would
 * let the child finish. Windows and POSIX differ only in how they start, read and end the child.
 */
#include "lock_holder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "child_process.h"

namespace qorel::testing {
namespace {

constexpr std::string_view path_variable = "QOREL_TEST_HOLD_LOCK";
constexpr std::string_view kind_variable = "QOREL_TEST_HOLD_LOCK_KIND";
// Looked for without their line break, which standard output on Windows writes as CR LF.
constexpr std::string_view holds_line = "lock holder: holds the lock";
constexpr std::string_view failed_line = "lock holder: could not take the lock";
constexpr const char* holder_filter = "--gtest_filter=LockHolder.HoldsTheLockItIsGiven";

// Reads `from` until the holder says whether it holds the lock; false when it ended first.
template <class Read>
bool holder_took_lock(Read read) {
  // Text is gathered over all reads, because the line may arrive in pieces and after other output
  // of the test program.
  std::string said;
  char buffer[512];
  for (;;) {
    if (said.find(holds_line) != std::string::npos) return true;
    if (said.find(failed_line) != std::string::npos) return false;
    const long got = read(buffer, sizeof buffer);
    if (got <= 0) return false;
    said.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

#ifdef _WIN32

namespace {

std::wstring wide(const std::string& utf8) { return to_path(utf8).wstring(); }

fs::path this_program() {
  // Large enough for the longest path Windows allows, so the name is not cut off.
  std::wstring name(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
  name.resize(length);
  return fs::path(name);
}

}  // namespace

lock_holder::lock_holder(const fs::path& lock_path, lock_kind kind) {
  const std::optional<child_handles> child =
      start_child({.program = this_program(),
                   .arguments = {holder_filter},
                   .variables = {{std::string(path_variable), path_string(lock_path)},
                                 {std::string(kind_variable),
                                  kind == lock_kind::shared ? "shared" : "exclusive"}},
                   .input_pipe = true});
  // The members keep their initial values, so `holds()` is false and `kill()` has nothing to do.
  if (!child) return;
  process_ = reinterpret_cast<std::intptr_t>(child->process);
  input_ = reinterpret_cast<std::intptr_t>(child->input);
  holds_ = holder_took_lock([&](char* buffer, std::size_t size) -> long {
    DWORD got = 0;
    if (!ReadFile(child->output, buffer, static_cast<DWORD>(size), &got, nullptr)) return -1;
    return static_cast<long>(got);
  });
  CloseHandle(child->output);
}

void lock_holder::kill() {
  if (process_ != -1) {
    const HANDLE process = reinterpret_cast<HANDLE>(process_);
    TerminateProcess(process, 1);
    // TerminateProcess returns before the process is gone, so the wait is needed.
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
    process_ = -1;
  }
  if (input_ != -1) CloseHandle(reinterpret_cast<HANDLE>(input_));
  input_ = -1;
  holds_ = false;
}

std::optional<lock_to_hold> lock_asked_for() {
  const wchar_t* path = _wgetenv(wide(std::string(path_variable)).c_str());
  const wchar_t* kind = _wgetenv(wide(std::string(kind_variable)).c_str());
  if (!path || !kind) return std::nullopt;
  return lock_to_hold{fs::path(path), std::wstring_view(kind) == L"shared" ? lock_kind::shared
                                                                           : lock_kind::exclusive};
}

#else

namespace {

fs::path this_program() {
  std::error_code error;
  return fs::read_symlink("/proc/self/exe", error);
}

}  // namespace

lock_holder::lock_holder(const fs::path& lock_path, lock_kind kind) {
  // Everything the child needs is made before fork: after it, only async-signal-safe calls.
  const std::string program = path_string(this_program());
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    // With GoogleTest's sharding in force, the one test the filter leaves could fall to another
    // shard, and the child would run nothing.
    if (!is_shard_setting(*entry)) environment.emplace_back(*entry);
  }
  environment.push_back(std::string(path_variable) + "=" + path_string(lock_path));
  environment.push_back(std::string(kind_variable) +
                        (kind == lock_kind::shared ? "=shared" : "=exclusive"));
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  // The pointers lead into the strings of `environment`, which must not grow after this.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string filter = holder_filter;
  std::vector<char*> argv{const_cast<char*>(program.c_str()), filter.data(), nullptr};

  int output[2];
  int input[2];
  // The flag closes the original descriptors at exec, while the copies dup2 makes stay open.
  // Otherwise the child would hold a write end of its own input and never see it end.
  if (::pipe2(output, O_CLOEXEC) != 0) return;
  if (::pipe2(input, O_CLOEXEC) != 0) {
    ::close(output[0]);
    ::close(output[1]);
    return;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(input[0], 0);
    ::dup2(output[1], 1);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(output[1]);
  ::close(input[0]);
  // Fork failed: the child's ends are closed already, so only the parent's two remain.
  if (child < 0) {
    ::close(output[0]);
    ::close(input[1]);
    return;
  }
  process_ = child;
  input_ = input[1];
  holds_ = holder_took_lock([&](char* buffer, std::size_t size) -> long {
    for (;;) {
      const ssize_t got = ::read(output[0], buffer, size);
      // A read broken off by a signal is repeated; it says nothing about the child.
      if (got >= 0 || errno != EINTR) return static_cast<long>(got);
    }
  });
  ::close(output[0]);
}

void lock_holder::kill() {
  if (process_ != -1) {
    ::kill(static_cast<pid_t>(process_), SIGKILL);
    int status = 0;
    while (::waitpid(static_cast<pid_t>(process_), &status, 0) < 0 && errno == EINTR) {
    }
    // Keeps a second call, such as the destructor's, from signalling a process id that may belong
    // to another process by then.
    process_ = -1;
  }
  if (input_ != -1) ::close(static_cast<int>(input_));
  input_ = -1;
  holds_ = false;
}

std::optional<lock_to_hold> lock_asked_for() {
  const char* path = std::getenv(std::string(path_variable).c_str());
  const char* kind = std::getenv(std::string(kind_variable).c_str());
  if (!path || !kind) return std::nullopt;
  return lock_to_hold{
      to_path(path), std::string_view(kind) == "shared" ? lock_kind::shared : lock_kind::exclusive};
}

#endif

lock_holder::~lock_holder() { kill(); }

void hold_until_input_ends(const lock_to_hold& lock) {
  // Declared outside the try block so that the lock lasts until the function returns.
  std::optional<file_lock> held;
  try {
    held = file_lock::try_lock(lock.path, lock.kind);
  } catch (const file_error&) {
  }
  const std::string line = std::string(held ? holds_line : failed_line) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  // Output to a pipe is buffered; without the flush the parent would wait for a line that never
  // leaves this process.
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
}

}  // namespace qorel::testing
