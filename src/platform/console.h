#pragma once
// The console seam: every prompt and message of the program goes through here.
//
// Messages are written in one of four colours (plain, red for failures, yellow for warnings and
// notices, green for passed checks) as ANSI SGR codes: colour, then bright, then the text, and
// the reset code after every message, plain ones included. Text from the network is printed
// without terminal control characters (see `strip_control`).
//
// The default console is the process's standard input and output; tests install a scripted one
// with `set_console` (see tests/scripted_console.h).

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qorel {

// Thrown by `read_line` when standard input has ended. `main` ends the program with status 0.
struct input_ended : std::runtime_error {
  input_ended() : std::runtime_error("input ended") {}
};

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
  // Standard error, for messages of the command line (its standard output carries results).
  virtual void write_error(std::string_view bytes) { write(bytes); }
  virtual bool error_is_terminal() const { return is_terminal(); }
};

console_device& console();
// Installs another device (tests); nullptr restores the standard one.
void set_console(console_device* device);

// Prepares the terminal (UTF-8, colour codes on Windows). Called once at start-up.
void init_console();

// Where messages, prompts and the progress bar go: standard output for the dialogue, standard
// error for the command line, whose standard output carries one result line per book. On
// standard error colour codes and the progress bar are written only to a terminal.
enum class message_stream { output, error };
void set_message_stream(message_stream stream);
// Writes bytes to the message stream as they are.
void write_message(std::string_view bytes);
// True when the message stream is a terminal (the progress bar is drawn only there).
bool messages_on_terminal();
// Writes `line` and a line break to standard output, whatever the message stream.
void write_result_line(std::string_view line);

// Prints `text` in `c` followed by a line break.
void print(std::string_view text, colour c = colour::plain);
inline void print_red(std::string_view text) { print(text, colour::red); }
inline void print_yellow(std::string_view text) { print(text, colour::yellow); }
inline void print_green(std::string_view text) { print(text, colour::green); }
// Prints `text` in `c` without a line break.
void print_inline(std::string_view text, colour c = colour::plain);

// Prints `prompt` as it is (a prompt that wants its answer on the next line ends with "\n")
// and reads one line.
std::string read_line(std::string_view prompt);

// Clears the screen ("cls" on Windows, "clear" elsewhere); failures are ignored.
void clear_screen();
// Discards keyboard input that is waiting to be read.
void clear_stdin();

// `text` without terminal control characters: ESC and every other C0/C1 control except
// line break and tab are dropped. For text that came from the network.
std::string strip_control(std::string_view text);

// The SGR sequences, for tests that assert colours.
std::string_view sgr_start(colour c);
inline constexpr std::string_view sgr_reset = "\x1b[0m";

}  // namespace qorel
