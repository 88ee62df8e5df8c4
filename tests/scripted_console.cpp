#include "scripted_console.h"

#include "platform/interrupt.h"

namespace qorel::testing {

scripted_console::scripted_console() { set_console(this); }
scripted_console::~scripted_console() { set_console(nullptr); }

scripted_console& scripted_console::answer(std::string line) {
  queue_.emplace_back(std::move(line));
  return *this;
}

scripted_console& scripted_console::interrupt() {
  queue_.emplace_back(ctrl_c{});
  return *this;
}

std::string scripted_console::read_line() {
  if (queue_.empty()) throw input_ended();
  auto next = std::move(queue_.front());
  queue_.pop_front();
  if (std::holds_alternative<ctrl_c>(next)) throw user_interrupt();
  output_ += std::get<std::string>(next) + "\n";  // the echo a terminal would show
  return std::get<std::string>(next);
}

void scripted_console::write(std::string_view bytes) { output_ += bytes; }

void scripted_console::clear_screen() { output_ += "<clear>\n"; }

std::string scripted_console::text() const { return strip_sgr(output_); }

std::string strip_sgr(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < text.size() && !(text[end] >= '@' && text[end] <= '~')) ++end;
      i = end;
      continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace qorel::testing
