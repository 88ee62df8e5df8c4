// Dialogs on Windows: the common file dialogs and message boxes, each owned by a hidden parent
// window that is never shown. Without a desktop (a service, an SSH session, Wine without a
// display) the pickers ask at the console, as on POSIX, and the message boxes fail.

// <windows.h> must come first, the other two build on it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
// clang-format on

#include <optional>
#include <string>

#include "platform/console_pickers.h"
#include "platform/dialogs.h"
#include "platform/win32_text.h"

namespace qorel {
namespace {

// COM in a single-threaded apartment while this lives: the folder picker's new dialog style and
// ShellExecuteW's file associations need it.
class com_apartment {
 public:
  com_apartment() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~com_apartment() {
    if (initialised_) CoUninitialize();
  }
  com_apartment(const com_apartment&) = delete;
  com_apartment& operator=(const com_apartment&) = delete;

 private:
  bool initialised_;
};

// A hidden top-level window that owns the dialogs, so they come to the front.
class hidden_parent {
 public:
  hidden_parent()
      : window_(CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP, 0, 0, 0,
                                0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr)) {}
  ~hidden_parent() {
    if (window_) DestroyWindow(window_);
  }
  HWND get() const { return window_; }

 private:
  HWND window_;
};

// Whether a window shown here reaches someone: the process's window station is the interactive
// one and a window can be made on its desktop. The dialogs' own results cannot tell: without a
// desktop GetSaveFileNameW fails as a cancel does (CommDlgExtendedError 0), SHBrowseForFolderW
// returns nothing and MessageBoxW returns -1, so a picker shown again would never end.
// Checked once: a desktop does not come or go while the program runs.
bool desktop_present() {
  static const bool present = [] {
    HWINSTA station = GetProcessWindowStation();
    USEROBJECTFLAGS flags{};
    if (!station || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr) ||
        !(flags.dwFlags & WSF_VISIBLE))
      return false;
    hidden_parent probe;
    return probe.get() != nullptr;
  }();
  return present;
}

// A message box's answer; 0 (and -1, which Wine gives without a desktop) is a failure to show it.
int message_box(const std::string& title, const std::string& message, UINT style) {
  if (!desktop_present()) throw dialog_unavailable("没有可用的图形界面");
  hidden_parent parent;
  const int answer = MessageBoxW(parent.get(), widen(message).c_str(), widen(title).c_str(), style);
  if (answer <= 0) throw dialog_unavailable("无法显示对话框");
  return answer;
}

class win32_dialogs final : public dialog_device {
 public:
  bool opens_window() const override { return desktop_present(); }

  std::optional<std::string> pick_folder() override {
    if (!desktop_present()) return ask_folder_at_console();
    com_apartment com;
    hidden_parent parent;
    BROWSEINFOW info{};
    info.hwndOwner = parent.get();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&info);
    if (!item) return std::nullopt;
    wchar_t path[MAX_PATH * 4] = {0};
    const bool ok = SHGetPathFromIDListW(item, path);
    CoTaskMemFree(item);
    if (!ok || !path[0]) return std::nullopt;
    return narrow(path);
  }

  std::optional<std::string> pick_save_file(const std::string& extension,
                                            const std::string& initial_name) override {
    if (!desktop_present()) return ask_save_file_at_console(extension, initial_name);
    hidden_parent parent;
    std::wstring filter = L"Text Files";
    filter.push_back(L'\0');
    filter += L"*" + widen(extension);
    filter.push_back(L'\0');
    filter.push_back(L'\0');
    std::wstring buffer = widen(initial_name);
    buffer.resize(32768, L'\0');
    const std::wstring default_extension = widen(extension.substr(1));
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = parent.get();
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrDefExt = default_extension.c_str();
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameW(&dialog)) {
      // A dialog that could not open is no cancel: asking again would fail again.
      if (CommDlgExtendedError() != 0) return ask_save_file_at_console(extension, initial_name);
      return std::nullopt;
    }
    return narrow(buffer.c_str());
  }

  bool confirm_box(const std::string& title, const std::string& message) override {
    return message_box(title, message, MB_OKCANCEL | MB_ICONWARNING) == IDOK;
  }

  void info_box(const std::string& title, const std::string& message) override {
    message_box(title, message, MB_OK | MB_ICONINFORMATION);
  }

  bool open_in_browser(const std::string& url) override { return open(url); }
  bool open_with_default_app(const std::string& path) override { return open(path); }

 private:
  static bool open(const std::string& target) {
    com_apartment com;
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", widen(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
  }
};

}  // namespace

dialog_device& platform_dialogs() {
  static win32_dialogs platform;
  return platform;
}

}  // namespace qorel
