/*
 * Records each dialog call in `calls` before it answers, so that a test can check even a call that
 * then throws. Both pickers draw from the one `picks` queue through `take`, so answers must be
 * queued in the order the calls come, whichever picker asks.
 */
#include "scripted_dialogs.h"

namespace qorel::testing {

namespace {
std::optional<std::string> take(std::deque<std::optional<std::string>>& queue) {
  if (queue.empty()) return std::nullopt;
  // Copied out before the pop, which destroys the front element.
  auto next = queue.front();
  queue.pop_front();
  return next;
}
}  // namespace

std::optional<std::string> scripted_dialogs::pick_folder() {
  calls.push_back("pick_folder");
  return take(picks);
}

std::optional<std::string> scripted_dialogs::pick_save_file(const std::string& extension,
                                                            const std::string& initial_name) {
  calls.push_back("pick_save_file:" + extension + ":" + initial_name);
  return take(picks);
}

bool scripted_dialogs::confirm_box(const std::string& title, const std::string& message) {
  calls.push_back("confirm:" + title);
  messages.push_back(message);
  // Thrown after both records, so that the title and text of a refused box can still be checked.
  // Only the queue decides here; `desktop` plays no part.
  if (confirms.empty()) throw dialog_unavailable("没有可用的图形界面");
  const bool ok = confirms.front();
  confirms.pop_front();
  return ok;
}

void scripted_dialogs::info_box(const std::string& title, const std::string& message) {
  calls.push_back("info:" + title);
  messages.push_back(message);
  if (!desktop) throw dialog_unavailable("没有可用的图形界面");
}

bool scripted_dialogs::open_in_browser(const std::string& url) {
  calls.push_back("browser:" + url);
  return true;
}

bool scripted_dialogs::open_with_default_app(const std::string& path) {
  calls.push_back("open:" + path);
  return true;
}

}  // namespace qorel::testing
