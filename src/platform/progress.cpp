#include "platform/progress.h"

#include <algorithm>
#include <string>

#include "platform/console.h"

namespace qorel {
namespace {
progress_bar* active = nullptr;
constexpr std::size_t bar_width = 30;
}  // namespace

progress_bar* active_progress_bar() { return active; }

progress_bar::progress_bar(std::string label, std::size_t total)
    : label_(std::move(label)), total_(total), previous_(active) {
  if (previous_) previous_->erase();
  active = this;
  draw();
}

progress_bar::~progress_bar() {
  active = previous_;
  if (messages_on_terminal()) write_message("\n");
  if (previous_) previous_->draw();
}

void progress_bar::advance() {
  done_ = std::min(done_ + 1, total_);
  draw();
}

void progress_bar::erase() {
  if (messages_on_terminal()) write_message("\r\x1b[2K");
}

void progress_bar::draw() {
  if (!messages_on_terminal()) return;
  const std::size_t filled = total_ ? done_ * bar_width / total_ : bar_width;
  const std::size_t percent = total_ ? done_ * 100 / total_ : 100;
  std::string line = "\r\x1b[2K" + label_ + ": " + std::to_string(percent) + "%|";
  for (std::size_t i = 0; i < bar_width; ++i) line += i < filled ? "█" : " ";
  line += "| " + std::to_string(done_) + "/" + std::to_string(total_);
  write_message(line);
}

}  // namespace qorel
