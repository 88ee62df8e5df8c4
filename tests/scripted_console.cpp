/*
 * Feeds queued answers to prompts and collects echoed answers and printed bytes in one transcript,
 * in the order they happen.
 */
#include "scripted_console.h"

#include "platform/interrupt.h"

namespace qorel::testing {

// Keeps the console that set_console hands back; nested instances must end in reverse order, or a
// destroyed one is reinstalled.
scripted_console::scripted_console() : previous_(set_console(this)) {}
scripted_console::~scripted_console() { set_console(previous_); }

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
  // Leaves the queue before the interrupt is thrown, so the next read gets the following answer.
  auto next = std::move(queue_.front());
  queue_.pop_front();
  if (std::holds_alternative<ctrl_c>(next)) throw user_interrupt();
  output_ += std::get<std::string>(next) + "\n";  // the echo a terminal would show
  return std::get<std::string>(next);
}

void scripted_console::write(std::string_view bytes) { output_ += bytes; }

void scripted_console::clear_screen() { output_ += "<clear>\n"; }

std::string scripted_console::text() const { return without_colour_codes(output_); }

}  // namespace qorel::testing
