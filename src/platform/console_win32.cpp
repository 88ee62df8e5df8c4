// The console on Windows. Text inside the program is UTF-8; how it reaches the screen depends on
// where standard output goes: a console gets UTF-16 through WriteConsoleW (the C runtime's
// printf of UTF-8 comes out garbled there), a pipe or file gets the UTF-8 bytes unchanged through
// WriteFile. Input likewise: a console is read as UTF-16 through ReadConsoleW, a pipe or file as
// UTF-8 bytes line by line.

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/console.h"
#include "platform/interrupt.h"
#include "platform/win32_text.h"

namespace qorel {
namespace {

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

// Waits for `handle` or the interrupt; throws `user_interrupt` for the latter.
void wait_or_interrupt(HANDLE handle) {
  HANDLE waits[2] = {handle, static_cast<HANDLE>(interrupt_wait_event())};
  WaitForMultipleObjects(2, waits, FALSE, INFINITE);
  throw_if_interrupted();
}

// The next line of `pending` without its line break, removed from it.
template <typename Text>
std::optional<Text> take_line(Text& pending) {
  const auto end = pending.find(typename Text::value_type('\n'));
  if (end == Text::npos) return std::nullopt;
  Text line = pending.substr(0, end);
  pending.erase(0, end + 1);
  if (!line.empty() && line.back() == typename Text::value_type('\r')) line.pop_back();
  return line;
}

// Standard input that is a pipe or a file. A pipe cannot be waited on beside the interrupt, so a
// thread of its own reads it and hands the bytes over; the prompt waits for either.
class byte_input {
 public:
  explicit byte_input(HANDLE input)
      : input_(input), ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    std::thread([this] { read_all(); }).detach();
  }

  std::string read_line() {
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (auto line = take_line(pending_)) return *line;
        if (ended_) {
          if (pending_.empty()) throw input_ended();
          std::string last;
          last.swap(pending_);
          if (!last.empty() && last.back() == '\r') last.pop_back();
          return last;
        }
        ResetEvent(ready_);
      }
      wait_or_interrupt(ready_);
    }
  }

 private:
  void read_all() {
    char buffer[4096];
    for (;;) {
      DWORD read = 0;
      const bool ok = ReadFile(input_, buffer, sizeof buffer, &read, nullptr) != 0;
      std::lock_guard lock(mutex_);
      if (!ok || read == 0) {
        ended_ = true;
        SetEvent(ready_);
        return;
      }
      pending_.append(buffer, read);
      SetEvent(ready_);
    }
  }

  HANDLE input_;
  HANDLE ready_;
  std::mutex mutex_;
  std::string pending_;
  bool ended_ = false;
};

// Removes the input events ReadConsoleW would not return (key releases, mouse, focus, window
// size). They keep the input handle signalled, so a wait would return at once and the read then
// block inside ReadConsoleW, where Ctrl+C is not seen as soon as it is pressed. True when a key
// press is waiting.
bool drop_events_other_than_key_presses(HANDLE input) {
  for (;;) {
    INPUT_RECORD record;
    DWORD count = 0;
    if (!PeekConsoleInputW(input, &record, 1, &count) || count == 0) return false;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return true;
    ReadConsoleInputW(input, &record, 1, &count);
  }
}

// Writes UTF-16 to a console in pieces small enough for every version of it.
void write_console(HANDLE output, std::wstring_view text) {
  constexpr std::size_t piece = 8192;
  for (std::size_t at = 0; at < text.size(); at += piece) {
    const auto size = static_cast<DWORD>(std::min(piece, text.size() - at));
    DWORD written = 0;
    WriteConsoleW(output, text.data() + at, size, &written, nullptr);
  }
}

// Whether the console of standard output and that of standard error show colour codes; set by
// `init_console`.
bool output_shows_colour = false;
bool error_shows_colour = false;

// Turns colour codes on for a console; false when it is none or cannot show them.
bool show_colour_codes(HANDLE handle) {
  DWORD mode = 0;
  if (!GetConsoleMode(handle, &mode)) return false;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

// Writes UTF-8 to `output`: a console as UTF-16 (without colour codes unless it shows them), a
// pipe or file as the bytes.
void write_to(HANDLE output, std::string_view bytes, bool shows_colour) {
  if (is_console(output)) {
    write_console(output, widen(shows_colour ? std::string(bytes) : without_colour_codes(bytes)));
    return;
  }
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written == 0) {
      return;  // output closed: nothing left to tell
    }
    bytes.remove_prefix(written);
  }
}

class win32_console final : public console_device {
 public:
  std::string read_line() override {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (is_console(input)) return read_console_line(input);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) throw input_ended();
    // Never freed: its reading thread may still wait in ReadFile while the program ends.
    if (!bytes_) bytes_ = new byte_input(input);
    return bytes_->read_line();
  }

  void write(std::string_view bytes) override {
    write_to(GetStdHandle(messages_), bytes,
             messages_ == STD_ERROR_HANDLE ? error_shows_colour : output_shows_colour);
  }

  void write_result(std::string_view bytes) override {
    write_to(GetStdHandle(STD_OUTPUT_HANDLE), bytes, output_shows_colour);
  }

  void send_messages_to_standard_error() override { messages_ = STD_ERROR_HANDLE; }

  // Only a console is cleared: piped output stays plain text.
  void clear_screen() override {
    if (!is_console(GetStdHandle(STD_OUTPUT_HANDLE))) return;
    [[maybe_unused]] int status = std::system("cls");
  }

  void clear_stdin() override {
    // Keys typed during a download must not answer the next prompt. A pipe or file holds no
    // typed keys and is left alone.
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!is_console(input)) return;
    FlushConsoleInputBuffer(input);
    pending_.clear();
  }

  bool is_terminal() const override { return is_console(GetStdHandle(messages_)); }

 private:
  std::string read_console_line(HANDLE input) {
    for (;;) {
      if (auto line = take_line(pending_)) return narrow(*line);
      if (!drop_events_other_than_key_presses(input)) {
        wait_or_interrupt(input);
        continue;
      }
      throw_if_interrupted();
      wchar_t buffer[512];
      DWORD read = 0;
      const bool ok = ReadConsoleW(input, buffer, 512, &read, nullptr) != 0;
      // A Ctrl+C during ReadConsoleW ends the read with nothing; its handler runs on a thread of
      // its own, which may not have recorded it yet.
      if (read == 0) Sleep(10);
      throw_if_interrupted();
      if (!ok) throw input_ended();
      if (read == 0) continue;
      // Ctrl+Z then Enter is the console's end of input.
      if (pending_.empty() && read >= 1 && buffer[0] == L'\x1a') throw input_ended();
      pending_.append(buffer, read);
    }
  }

  std::wstring pending_;
  byte_input* bytes_ = nullptr;
  DWORD messages_ = STD_OUTPUT_HANDLE;  // the standard handle messages go to
  // A console window (a character device with a console mode); a pipe or file gets plain text.
  bool wants_colour() const override {
    HANDLE output = GetStdHandle(messages_);
    return GetFileType(output) == FILE_TYPE_CHAR && is_terminal() &&
           colour_allowed_by_environment();
  }

  std::size_t columns() const override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(messages_), &info)) return 0;
    return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
  }
};

}  // namespace

console_device& standard_console() {
  static win32_console device;
  return device;
}

void init_console() {
  // Both fail when the handle is no console (a pipe, a file): nothing to set then.
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
  output_shows_colour = show_colour_codes(GetStdHandle(STD_OUTPUT_HANDLE));
  error_shows_colour = show_colour_codes(GetStdHandle(STD_ERROR_HANDLE));
}

}  // namespace qorel
