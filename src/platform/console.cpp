/*
 * Sends the program's text to whichever console device is in use and reads lines back from it.
 * Messages and prompts lose their control characters, gain colour if the device wants it, and are
 * written around an active progress bar. Result lines go to the device by a separate call,
 * unfiltered and without touching the bar.
 */
#include "platform/console.h"

#include <cstdlib>
#include <utility>

#include "platform/progress.h"

namespace qorel {

console_device& standard_console();  // console_posix.cpp / console_win32.cpp

namespace {
// Null selects the standard console. The pointer is not owned, so the device must outlive its
// installation.
console_device* installed = nullptr;

std::string with_colour(std::string_view text, colour c) {
  // Stripping comes before colouring, so the escape codes added here survive while those within
  // the text do not.
  if (!console().wants_colour()) return strip_control(text);
  std::string out(sgr_start(c));
  out += strip_control(text);
  out += sgr_reset;
  return out;
}

void write_above_bar(const std::string& bytes) {
  progress_bar* bar = active_progress_bar();
  if (bar) bar->erase();
  console().write(bytes);
  if (bar) bar->draw();
}
}  // namespace

console_device& console() { return installed ? *installed : standard_console(); }
// Returns the previous device, possibly null, so that a caller can put it back.
console_device* set_console(console_device* device) { return std::exchange(installed, device); }

bool colour_allowed_by_environment() {
  const char* no_colour = std::getenv("NO_COLOR");
  // An empty NO_COLOR counts as unset.
  return !(no_colour && *no_colour);
}

std::string_view sgr_start(colour c) {
  switch (c) {
    case colour::red:
      return "\x1b[31m\x1b[1m";
    case colour::yellow:
      return "\x1b[33m\x1b[1m";
    case colour::green:
      return "\x1b[32m\x1b[1m";
    case colour::plain:
      break;
  }
  return "";
}

void print(std::string_view text, colour c) { write_above_bar(with_colour(text, c) + "\n"); }

void print_inline(std::string_view text, colour c) { write_above_bar(with_colour(text, c)); }

std::string read_line(std::string_view prompt) {
  print_inline(prompt);
  try {
    return console().read_line();
  } catch (const input_ended&) {
    // Ctrl+D ends the program here: a prompt that waits on its own line ends that line, so that
    // the shell's prompt after the program starts on a line of its own.
    if (!prompt.empty() && !prompt.ends_with('\n')) print("");
    throw;
  }
}

void write_result_line(std::string_view line) {
  std::string bytes(line);
  bytes += '\n';
  console().write_result(bytes);
}

void clear_screen() { console().clear_screen(); }
void clear_stdin() { console().clear_stdin(); }

std::string without_colour_codes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      // The search starts past "[", which itself lies in the range of final bytes. For
      // "\x1b[31mred" it stops at "m" and copying resumes at "r"; an unfinished sequence drops the
      // rest of the text.
      std::size_t end = i + 2;
      while (end < text.size() && !(text[end] >= '@' && text[end] <= '~')) ++end;
      i = end;
      continue;
    }
    out += text[i];
  }
  return out;
}

std::string strip_control(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Carriage returns and ESC go too; the "[31m" after a dropped ESC stays as plain text.
    if (byte < 0x20 && byte != '\n' && byte != '\t') continue;
    if (byte == 0x7f) continue;
    // C1 controls, U+0080..U+009F, are C2 80..C2 9F in UTF-8.
    if (byte == 0xc2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      // U+00A0 is C2 A0, just past this range, and is kept.
      if (next >= 0x80 && next <= 0x9f) {
        ++i;
        continue;
      }
    }
    out += static_cast<char>(byte);
  }
  return out;
}

}  // namespace qorel
