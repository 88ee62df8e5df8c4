#pragma once
// A console progress bar with a label and a count of items ("下载进度", "更新进度"). While a bar
// is shown, every message printed through the console appears above it and the bar is redrawn
// below; where output is not a terminal the bar is not drawn at all. The bar fits the terminal's
// width, asked at every redraw, so that a resized window gets a bar of its new width.

#include <cstddef>
#include <string>
#include <string_view>

namespace qorel {

class progress_bar {
 public:
  progress_bar(std::string label, std::size_t total);
  ~progress_bar();
  progress_bar(const progress_bar&) = delete;
  progress_bar& operator=(const progress_bar&) = delete;

  void advance();

  // Used by the console: remove the bar from the screen before a message, draw it after.
  void erase();
  void draw();

 private:
  // The escape sequence that removes the drawn bar from a screen `columns` wide.
  std::string clearing(std::size_t columns);

  std::string label_;
  std::size_t total_;
  std::size_t done_ = 0;
  progress_bar* previous_;
  std::size_t drawn_columns_ = 0;  // width of the bar line on the screen; 0 when erased
};

// The line of a bar, `columns` wide at most (0: width unknown, the bar keeps its usual width).
// The label, percentage and count always show; the bar between them shrinks and then goes.
std::string progress_line(const std::string& label, std::size_t done, std::size_t total,
                          std::size_t columns);

// The number of terminal columns `text` (UTF-8) takes: East Asian wide characters count two.
std::size_t display_width(std::string_view text);

// The bar currently shown, if any.
progress_bar* active_progress_bar();

}  // namespace qorel
