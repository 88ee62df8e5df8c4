// Dialogs on Linux and other POSIX desktops: zenity or kdialog (macOS: osascript), each started
// with an argument vector, never through a shell. Without a desktop the pickers ask at the
// console and the message boxes are unavailable.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_pickers.h"
#include "platform/dialogs.h"
#include "platform/files.h"

extern char**
    environ;  // NOLINT(readability-redundant-declaration): not declared on every POSIX system

namespace qorel {
namespace {

struct run_result {
  int status = -1;  // exit status; -1 when the program could not be started
  std::string output;
};

// Runs `argv` and collects its standard output.
run_result run(const std::vector<std::string>& argv) {
  int out_pipe[2];
  // Without a pipe the default result goes back, so callers see status -1 as for a program that
  // did not start.
  if (pipe(out_pipe) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These actions run in the child in the order added: its standard output becomes the pipe's
  // write end, then the read end it has no use for is closed.
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers borrow the strings of `argv`, which outlive the call. The cast only fits the
  // signature; posix_spawnp does not change the strings. The list must end with a null pointer.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to give up its own write end, or the read loop below would never see end of
  // file.
  close(out_pipe[1]);
  run_result result;
  if (spawned != 0) {
    close(out_pipe[0]);
    return result;
  }
  char buffer[4096];
  // The pipe is drained before waitpid: a child whose output fills the pipe would block in its
  // write while the parent waited for its exit. A read interrupted by a signal is repeated;
  // another error keeps what has arrived so far.
  for (ssize_t n; (n = read(out_pipe[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0)
      result.output.append(buffer, static_cast<std::size_t>(n));
    else if (errno != EINTR)
      break;
  }
  close(out_pipe[0]);
  int status = 0;
  // An interrupted wait is repeated. Giving up here would leave `status` at 0, which reads as a
  // successful exit.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal has no exit status and is reported as -1 too.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The tools print the chosen path with a line break: "/home/a\n" becomes "/home/a".
  while (!result.output.empty() && (result.output.back() == '\n' || result.output.back() == '\r')) {
    result.output.pop_back();
  }
  return result;
}

// Tries each PATH entry in turn. For "/usr/bin:/bin" the entries end at 8 and 13; `start` then
// becomes 14, past the size of 13, and the loop stops.
bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string dirs(path);
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

enum class toolkit { none, zenity, kdialog, osascript };

// Decided anew on each call from the environment. An empty DISPLAY or WAYLAND_DISPLAY counts as
// unset, and zenity is preferred where both programs are found.
toolkit desktop_toolkit() {
#ifdef __APPLE__
  return toolkit::osascript;
#else
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!(display && *display) && !(wayland && *wayland)) return toolkit::none;
  if (on_path("zenity")) return toolkit::zenity;
  if (on_path("kdialog")) return toolkit::kdialog;
  return toolkit::none;
#endif
}

// Makes an AppleScript string literal. Quotes and backslashes get a backslash in front, so text
// such as say "hi" cannot end the literal early and be read as script.
std::string apple_quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Keeps no state: each call picks the toolkit, runs its program to the end and translates exit
// status or output into the answer, so the caller is blocked while a dialog is open.
class posix_dialogs final : public dialog_device {
 public:
  bool opens_window() const override { return desktop_toolkit() != toolkit::none; }

  std::optional<std::string> pick_folder() override {
    run_result r;
    switch (desktop_toolkit()) {
      case toolkit::zenity:
        r = run({"zenity", "--file-selection", "--directory"});
        break;
      case toolkit::kdialog:
        r = run({"kdialog", "--getexistingdirectory", "."});
        break;
      case toolkit::osascript:
        r = run({"osascript", "-e", "POSIX path of (choose folder)"});
        break;
      case toolkit::none:
        return ask_folder_at_console();
    }
    // A cancelled dialog exits with a nonzero status, so a cancel and a program that failed to
    // start both come back as nothing.
    if (r.status != 0 || r.output.empty()) return std::nullopt;
    return r.output;
  }

  std::optional<std::string> pick_save_file(const std::string& extension,
                                            const std::string& initial_name) override {
    run_result r;
    switch (desktop_toolkit()) {
      case toolkit::zenity:
        r = run({"zenity", "--file-selection", "--save", "--confirm-overwrite",
                 "--filename=" + initial_name + extension,
                 "--file-filter=Text Files | *" + extension});
        break;
      case toolkit::kdialog:
        r = run({"kdialog", "--getsavefilename", initial_name + extension,
                 "*" + extension + "|Text Files"});
        break;
      case toolkit::osascript:
        r = run({"osascript", "-e",
                 "POSIX path of (choose file name default name " +
                     apple_quote(initial_name + extension) + ")"});
        break;
      case toolkit::none:
        return ask_save_file_at_console(extension, initial_name);
    }
    if (r.status != 0 || r.output.empty()) return std::nullopt;
    std::string path = r.output;
    // "notes" becomes "notes.txt" for ".txt", while "notes.md" keeps the extension it has.
    if (to_path(path).extension().empty()) path += extension;
    return path;
  }

  // For zenity and kdialog the answer is the exit status: 0 is OK, and everything else, a failed
  // start included, is false.
  bool confirm_box(const std::string& title, const std::string& message) override {
    switch (desktop_toolkit()) {
      case toolkit::zenity:
        return run({"zenity", "--question", "--icon-name=dialog-warning", "--title=" + title,
                    "--text=" + message, "--ok-label=确定", "--cancel-label=取消"})
                   .status == 0;
      case toolkit::kdialog:
        return run({"kdialog", "--title", title, "--warningcontinuecancel", message}).status == 0;
      case toolkit::osascript:
        // Here the answer is read from the output, since "display alert" reports the name of the
        // button pressed.
        return run({"osascript", "-e",
                    "display alert " + apple_quote(title) + " message " + apple_quote(message) +
                        " as warning buttons {\"取消\", \"确定\"} default button 2"})
                   .output.find("确定") != std::string::npos;
      case toolkit::none:
        break;
    }
    throw dialog_unavailable("没有可用的图形界面");
  }

  void info_box(const std::string& title, const std::string& message) override {
    run_result r;
    switch (desktop_toolkit()) {
      case toolkit::zenity:
        r = run({"zenity", "--info", "--title=" + title, "--text=" + message});
        break;
      case toolkit::kdialog:
        r = run({"kdialog", "--title", title, "--msgbox", message});
        break;
      case toolkit::osascript:
        r = run({"osascript", "-e",
                 "display dialog " + apple_quote(message) + " with title " + apple_quote(title) +
                     " buttons {\"确定\"}"});
        break;
      case toolkit::none:
        throw dialog_unavailable("没有可用的图形界面");
    }
    // Only a negative status is a failure. A box dismissed in another way than by its button may
    // exit with 1, and it was still shown.
    if (r.status < 0) throw dialog_unavailable("无法显示对话框");
  }

  bool open_in_browser(const std::string& url) override { return open(url); }
  bool open_with_default_app(const std::string& path) override { return open(path); }

 private:
  // The target travels as one argument, so spaces or "&" in it need no quoting. True means that
  // the opener itself reported success.
  static bool open(const std::string& target) {
#ifdef __APPLE__
    return run({"open", target}).status == 0;
#else
    return run({"xdg-open", target}).status == 0;
#endif
  }
};

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays valid for
// callers that hold it.
dialog_device& platform_dialogs() {
  static posix_dialogs platform;
  return platform;
}

}  // namespace qorel
