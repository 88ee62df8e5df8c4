/*
 * Holds the system calls behind the test helpers, with a POSIX and a Windows branch where they
 * differ. `environment_override` saves the old value as an optional and hands the same optional
 * back to `set_environment` at its end, so a variable that was unset is unset again. The two stop
 * functions are a pair: the wait relies on the event, or on the blocked signals, that the
 * preparation set up.
 */
#include "test_system.h"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>

#include "platform/win32_text.h"
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace qorel::testing {
namespace {

std::optional<std::string> environment_value(const std::string& name) {
#ifdef _WIN32
  const wchar_t* value = _wgetenv(widen(name).c_str());
  if (!value) return std::nullopt;
  return narrow(value);
#else
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  // Copied, since a later change of the environment may invalidate the pointer.
  return std::string(value);
#endif
}

void set_environment(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
  // An empty value removes the variable.
  _wputenv_s(widen(name).c_str(), value ? widen(*value).c_str() : L"");
#else
  if (value)
    setenv(name.c_str(), value->c_str(), 1);
  else
    unsetenv(name.c_str());
#endif
}

}  // namespace

// `saved_` is read through the member `name_`, as the parameter has been moved from by then; this
// needs `name_` declared before `saved_`.
environment_override::environment_override(std::string name, const std::string& value)
    : name_(std::move(name)), saved_(environment_value(name_)) {
  set_environment(name_, value);
}

environment_override::~environment_override() { set_environment(name_, saved_); }

std::string system_text(const std::string& utf8) {
#ifdef _WIN32
  const std::wstring wide = widen(utf8);
  // The first call has no buffer and only returns the size in bytes; the second one fills the
  // string.
  const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
#else
  return utf8;
#endif
}

const char* home_variable() { return on_windows ? "USERPROFILE" : "HOME"; }

command_result run_command(const std::string& command) {
  command_result result;
#ifdef _WIN32
  FILE* pipe = _wpopen(widen(command).c_str(), L"rb");
#else
  FILE* pipe = popen(command.c_str(), "r");
#endif
  if (!pipe) return result;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.output.append(buffer, got);
#ifdef _WIN32
  result.status = _pclose(pipe);
#else
  const int status = pclose(pipe);
  // `pclose` returns a wait status, not the exit code: a command that ends with `exit 3` gives 3
  // here, one killed by a signal gives -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  return result;
}

#ifdef _WIN32

namespace {
HANDLE stop_event = nullptr;
BOOL WINAPI on_stop(DWORD) {
  SetEvent(stop_event);
  // TRUE marks the event as handled; otherwise the default handler would end the process on
  // Ctrl+C.
  return TRUE;
}
}  // namespace

void prepare_for_stop_signals() {
  // Manual reset, initially unset: once set it stays set, so a stop that comes before the wait
  // still ends it.
  stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(on_stop, TRUE);
}

void wait_for_stop_signal() { WaitForSingleObject(stop_event, INFINITE); }

#else

namespace {
sigset_t stop_signals() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  return stop;
}
}  // namespace

void prepare_for_stop_signals() {
  setpgid(0, 0);
  // Blocked in every thread started later, so that only `sigwait` sees them.
  const sigset_t stop = stop_signals();
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
}

void wait_for_stop_signal() {
  const sigset_t stop = stop_signals();
  int signal_number = 0;
  // Takes a signal that is already pending too, so a stop between the preparation and this call is
  // not lost. The set must be the blocked one, hence the shared `stop_signals`.
  sigwait(&stop, &signal_number);
}

#endif

}  // namespace qorel::testing
