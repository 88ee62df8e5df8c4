#pragma once
// Dialogs for in-process tests: queued answers for the pickers and boxes, and a record of
// every call. While installed it replaces the platform's dialogs.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace qorel::testing {

class scripted_dialogs final : public dialog_device {
 public:
  scripted_dialogs() : previous_(set_dialogs(this)) {}
  ~scripted_dialogs() override { set_dialogs(previous_); }

  // Answers of the pickers, in order; nullopt is a cancelled pick. An empty queue cancels.
  std::deque<std::optional<std::string>> picks;
  // Answers of confirm boxes (true = OK); an empty queue means no desktop (dialog_unavailable).
  std::deque<bool> confirms;
  // When false, info boxes throw dialog_unavailable and no picker window opens.
  bool desktop = true;
  // Every call, as "pick_folder", "pick_save_file:.txt:Title", "confirm:Title", "info:Title",
  // "browser:URL", "open:PATH".
  std::vector<std::string> calls;

  // Without a desktop the pickers stand for the console prompt that asks instead.
  bool opens_window() const override { return desktop; }
  std::optional<std::string> pick_folder() override;
  std::optional<std::string> pick_save_file(const std::string& extension,
                                            const std::string& initial_name) override;
  bool confirm_box(const std::string& title, const std::string& message) override;
  void info_box(const std::string& title, const std::string& message) override;
  bool open_in_browser(const std::string& url) override;
  bool open_with_default_app(const std::string& path) override;

  std::vector<std::string> messages;  // texts of the boxes shown

 private:
  dialog_device* previous_;
};

}  // namespace qorel::testing
