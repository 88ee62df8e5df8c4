// Dialogs on Windows: the common file dialogs and message boxes, each owned by a hidden parent
// window that is never shown.

// <windows.h> must come first, the other two build on it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
// clang-format on

#include <optional>
#include <string>
#include <utility>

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

class win32_dialogs final : public dialog_device {
 public:
  std::optional<std::string> pick_folder() override {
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
    if (!GetSaveFileNameW(&dialog)) return std::nullopt;
    return narrow(buffer.c_str());
  }

  bool confirm_box(const std::string& title, const std::string& message) override {
    hidden_parent parent;
    const int answer = MessageBoxW(parent.get(), widen(message).c_str(), widen(title).c_str(),
                                   MB_OKCANCEL | MB_ICONWARNING);
    if (answer == 0) throw dialog_unavailable("无法显示对话框");
    return answer == IDOK;
  }

  void info_box(const std::string& title, const std::string& message) override {
    hidden_parent parent;
    if (MessageBoxW(parent.get(), widen(message).c_str(), widen(title).c_str(),
                    MB_OK | MB_ICONINFORMATION) == 0) {
      throw dialog_unavailable("无法显示对话框");
    }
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

dialog_device* installed = nullptr;

}  // namespace

dialog_device& dialogs() {
  static win32_dialogs platform;
  return installed ? *installed : platform;
}

dialog_device* set_dialogs(dialog_device* device) { return std::exchange(installed, device); }

}  // namespace qorel
