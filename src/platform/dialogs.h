#pragma once
// Native dialogs: pickers, message boxes, opening a page or a file. Windows uses the Win32
// dialogs; a Linux desktop zenity (or kdialog), started with an argument vector; macOS osascript.
// Without a desktop the pickers ask for a path at the console (an empty answer is a cancelled
// pick) and the message boxes fail with `dialog_unavailable`.
// Tests install scripted dialogs with `set_dialogs`; each platform part gives its own.

#include <optional>
#include <stdexcept>
#include <string>

namespace qorel {

struct dialog_unavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class dialog_device {
 public:
  virtual ~dialog_device() = default;
  // False where the pickers ask at the console instead (no desktop).
  virtual bool opens_window() const { return true; }
  // An existing folder, or nothing when cancelled.
  virtual std::optional<std::string> pick_folder() = 0;
  // A file path, or nothing when cancelled. `extension` is ".txt" or ".epub" and is added when
  // the user types a name without one; the one file-type entry is "Text Files" (*{extension}).
  virtual std::optional<std::string> pick_save_file(const std::string& extension,
                                                    const std::string& initial_name) = 0;
  // OK/Cancel box with a warning icon; true for OK. Throws `dialog_unavailable`.
  virtual bool confirm_box(const std::string& title, const std::string& message) = 0;
  // Information box; returns when closed. Throws `dialog_unavailable`.
  virtual void info_box(const std::string& title, const std::string& message) = 0;
  // False when nothing could be started.
  virtual bool open_in_browser(const std::string& url) = 0;
  virtual bool open_with_default_app(const std::string& path) = 0;
};

dialog_device& dialogs();
// Installs other dialogs (tests) and returns the ones it replaces; nullptr installs the
// platform's.
dialog_device* set_dialogs(dialog_device* device);

}  // namespace qorel
