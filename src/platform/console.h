#pragma once
// The console seam: every prompt and message of the program goes through here.
//
// Messages are written in one of four colours (plain, red for failures, yellow for warnings and
// notices, green for passed checks) as ANSI SGR codes: colour, then bright, then the text, and
// the reset code after every message, plain ones included. The codes are left out where the
// device wants no colour: standard output that is no terminal, or NO_COLOR set (no-color.org). Text
// from the network is printed without terminal control characters (see `strip_control`).
//
// The default console is the process's standard input and output; tests install a scripted one
// with `set_console` (see tests/scripted_console.h). The command line sends its messages to
// standard error instead, keeping standard output for its results (`write_result_line`).

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qorel {

// Thrown by `read_line` when standard input has ended. `main` ends the program with status 0.
// No `std::exception`, so that no handler of failures takes it for one.
struct input_ended {};

enum class colour { plain, red, yellow, green };

// The device behind the console functions.
class console_device {
 public:
  virtual ~console_device() = default;
  // One line without its line break (CR LF or LF). Throws `user_interrupt` on Ctrl+C and
  // `input_ended` at end of input.
  virtual std::string read_line() = 0;
  // Writes bytes (UTF-8) as they are.
  virtual void write(std::string_view bytes) = 0;
  virtual void clear_screen() = 0;
  virtual void clear_stdin() = 0;
  // True when output goes to a terminal that can show a redrawn progress bar.
  virtual bool is_terminal() const = 0;
  // True when messages carry their colour codes.
  virtual bool wants_colour() const { return true; }
  // The width of the terminal in columns, asked anew on each call (the window may be resized);
  // 0 when unknown.
  virtual std::size_t columns() const { return 0; }
  // Writes bytes to standard output, wherever the messages go.
  virtual void write_result(std::string_view bytes) { write(bytes); }
  // From now on messages, prompts and the progress bar go to standard error: `write`,
  // `is_terminal`, `wants_colour` and `columns` then speak of it.
  virtual void send_messages_to_standard_error() {}
};

console_device& console();
// Installs another device (tests) and returns the one it replaces; nullptr installs the standard
// one.
console_device* set_console(console_device* device);

// False when the environment asks for output without colour (NO_COLOR set and not empty). For
// the standard devices' `wants_colour`.
bool colour_allowed_by_environment();

// Prepares the terminal (UTF-8, colour codes on Windows). Called once at start-up.
void init_console();

// Writes `line` and a line break to standard output: one result of the command line.
void write_result_line(std::string_view line);

// Prints `text` in `c` followed by a line break.
void print(std::string_view text, colour c = colour::plain);
inline void print_red(std::string_view text) { print(text, colour::red); }
inline void print_yellow(std::string_view text) { print(text, colour::yellow); }
inline void print_green(std::string_view text) { print(text, colour::green); }
// Prints `text` in `c` without a line break.
void print_inline(std::string_view text, colour c = colour::plain);

// Prints `prompt` as it is (a prompt that wants its answer on the next line ends with "\n")
// and reads one line. At the end of input it ends the prompt's line and throws `input_ended`.
std::string read_line(std::string_view prompt);

// Clears the screen when standard output is a terminal ("cls" on Windows, the escape sequence
// of "clear" elsewhere), and does nothing when it is a pipe or a file; failures are ignored.
void clear_screen();
// Discards keyboard input that is waiting to be read.
void clear_stdin();

// `text` without terminal control characters: ESC and every other C0/C1 control except
// line break and tab are dropped. For text that came from the network.
std::string strip_control(std::string_view text);

// `text` without its escape sequences ("ESC [ ... m" and the like), for a console or a test
// that takes plain text.
std::string without_colour_codes(std::string_view text);

// The SGR sequence that starts a message of colour `c` (empty for plain); `sgr_reset` ends it.
std::string_view sgr_start(colour c);
inline constexpr std::string_view sgr_reset = "\x1b[0m";

}  // namespace qorel
