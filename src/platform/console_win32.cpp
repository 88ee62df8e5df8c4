#include <conio.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/interrupt.h"
#include "platform/win32_text.h"

namespace qorel {
namespace {

class win32_console final : public console_device {
 public:
  std::string read_line() override {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring line;
    for (;;) {
      HANDLE waits[2] = {input, static_cast<HANDLE>(interrupt_wait_event())};
      WaitForMultipleObjects(2, waits, FALSE, INFINITE);
      throw_if_interrupted();
      wchar_t buffer[512];
      DWORD read = 0;
      if (!ReadConsoleW(input, buffer, 512, &read, nullptr)) throw input_ended();
      // A Ctrl+C during ReadConsoleW ends the read with nothing; the handler has run.
      Sleep(1);
      throw_if_interrupted();
      if (read == 0) throw input_ended();
      line.append(buffer, read);
      if (auto end = line.find(L'\n'); end != std::wstring::npos) {
        line.erase(end);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        return narrow(line);
      }
    }
  }

  void write(std::string_view bytes) override {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
              &written, nullptr);
  }

  void clear_screen() override { [[maybe_unused]] int status = std::system("cls"); }

  void clear_stdin() override {
    while (_kbhit()) _getch();
  }

  bool is_terminal() const override {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  }

  void write_error(std::string_view bytes) override {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
              &written, nullptr);
  }

  bool error_is_terminal() const override {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
  }
};

}  // namespace

console_device& standard_console() {
  static win32_console device;
  return device;
}

void init_console() {
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
  for (DWORD stream : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE handle = GetStdHandle(stream);
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode))
      SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
}

}  // namespace qorel
