#pragma once
// A console progress bar with a label and a count of items ("下载进度", "更新进度"). While a bar
// is shown, every message printed through the console appears above it and the bar is redrawn
// below; where output is not a terminal the bar is not drawn at all.

#include <cstddef>
#include <string>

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
  std::string label_;
  std::size_t total_;
  std::size_t done_ = 0;
  progress_bar* previous_;
};

// The bar currently shown, if any.
progress_bar* active_progress_bar();

}  // namespace qorel
