#pragma once
// A console for in-process dialogue tests: answers are queued lines (or a Ctrl+C), everything
// printed is captured. While installed it replaces the process's console; an empty queue ends
// the input, as the end of standard input would.

#include <deque>
#include <string>
#include <string_view>
#include <variant>

#include "platform/console.h"

namespace qorel::testing {

struct ctrl_c {};

class scripted_console final : public console_device {
 public:
  scripted_console();
  ~scripted_console() override;

  // Queues answers, in order. `ctrl_c{}` makes that prompt receive the user interrupt.
  scripted_console& answer(std::string line);
  scripted_console& interrupt();

  // Everything printed so far, with colour codes.
  const std::string& raw() const { return output_; }
  // Everything printed so far, colour codes removed; a cleared screen shows as "<clear>\n".
  std::string text() const;
  int clear_stdin_calls() const { return clear_stdin_calls_; }
  std::size_t answers_left() const { return queue_.size(); }

  std::string read_line() override;
  void write(std::string_view bytes) override;
  void clear_screen() override;
  void clear_stdin() override { ++clear_stdin_calls_; }
  bool is_terminal() const override { return false; }

 private:
  console_device* previous_;
  std::deque<std::variant<std::string, ctrl_c>> queue_;
  std::string output_;
  int clear_stdin_calls_ = 0;
};

// How often `part` stands in `text`, overlapping occurrences included.
inline std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

}  // namespace qorel::testing
