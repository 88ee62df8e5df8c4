#include "platform/progress.h"

#include <algorithm>
#include <string>

#include "encoding/utf8.h"
#include "platform/console.h"

namespace qorel {
namespace {
progress_bar* active = nullptr;
constexpr std::size_t usual_bar_width = 30;
constexpr std::size_t narrowest_bar = 5;

bool is_wide(char32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
         (cp >= 0x3041 && cp <= 0x33FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
         (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
         (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
         (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}
}  // namespace

std::size_t display_width(std::string_view text) {
  std::size_t width = 0;
  utf8::for_each_step(text, [&](const utf8::step& s, std::size_t) {
    width += s.valid && is_wide(s.code_point) ? 2 : 1;
  });
  return width;
}

std::string progress_line(const std::string& label, std::size_t done, std::size_t total,
                          std::size_t columns) {
  const std::size_t percent = total ? done * 100 / total : 100;
  const std::string head = label + ": " + std::to_string(percent) + "%";
  const std::string count = std::to_string(done) + "/" + std::to_string(total);
  // The last column stays free: a line that fills it makes some terminals wrap.
  const std::size_t fixed = display_width(head) + 3 + count.size();  // "|" "| " around the bar
  std::size_t bar_width = usual_bar_width;
  if (columns != 0) bar_width = columns > fixed + 1 ? std::min(bar_width, columns - fixed - 1) : 0;
  if (bar_width < narrowest_bar) return head + " " + count;
  const std::size_t filled = total ? done * bar_width / total : bar_width;
  std::string line = head + "|";
  for (std::size_t i = 0; i < bar_width; ++i) line += i < filled ? "█" : " ";
  return line + "| " + count;
}

progress_bar* active_progress_bar() { return active; }

progress_bar::progress_bar(std::string label, std::size_t total)
    : label_(std::move(label)), total_(total), previous_(active) {
  if (previous_) previous_->erase();
  active = this;
  draw();
}

progress_bar::~progress_bar() {
  active = previous_;
  if (console().is_terminal()) console().write("\n");
  if (previous_) previous_->draw();
}

void progress_bar::advance() {
  done_ = std::min(done_ + 1, total_);
  draw();
}

std::string progress_bar::clearing(std::size_t columns) {
  // A window made narrower than the drawn line re-wraps it over several rows: go up to its
  // first row and clear from there down, so no piece of the old bar stays behind.
  std::string clear = "\r\x1b[2K";
  if (columns != 0 && drawn_columns_ > columns) {
    const std::size_t rows_above = (drawn_columns_ - 1) / columns;
    clear = "\r\x1b[" + std::to_string(rows_above) + "A\x1b[J";
  }
  drawn_columns_ = 0;
  return clear;
}

void progress_bar::erase() {
  if (!console().is_terminal()) return;
  console().write(clearing(console().columns()));
}

// The terminal's width is asked once a redraw, and the old bar's removal and the new bar go out
// in one write.
void progress_bar::draw() {
  if (!console().is_terminal()) return;
  const std::size_t columns = console().columns();
  std::string text = clearing(columns);
  const std::string line = progress_line(label_, done_, total_, columns);
  drawn_columns_ = display_width(line);
  console().write(text + line);
}

}  // namespace qorel
