#pragma once
// The table of download modes: one row per mode, with everything the menu, the parameter dialog,
// the run state, the command line, the report and the save location need of it. A new mode is a
// new row here plus its own file (its entry function and sink).

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "modes/download_request.h"
#include "modes/save_path.h"
#include "report/book_report.h"

namespace qorel {

// Mode codes, kept in the run state. The menu numbers its items differently (item 4 is debug,
// item 5 EPUB).
enum mode_code : int {
  mode_normal = 0,
  mode_debug = 1,
  mode_batch = 2,
  mode_chapter = 3,
  mode_epub = 4
};

// How the parameter dialog differs between the modes.
struct mode_questions {
  bool takes_list_file = false;  // batch: "urls.txt" instead of the book prompt
  // Ctrl+C at the book prompt (and --from on the command line) cannot pick a start chapter.
  bool refuses_start_chapter = false;
  bool asks_encoding = false;  // the text encoding (and --encoding)
  bool asks_user_agent = false;
  bool output_folder = false;  // "no" at the save-location question names the output folder
  bool picks_folder = false;   // "yes" at the save-location question names a folder, not a path
};

// What a mode's entry function did: the book's report (the command line prints it), and a text
// when the dialogue must ask again (batch mode: the list file must be corrected).
struct mode_outcome {
  book_report report;
  std::optional<std::string> retry_text;
};

using mode_entry = mode_outcome (*)(const download_request& request,
                                    const program_folders& folders);

struct download_mode {
  mode_code code = mode_normal;
  std::string_view menu_input;  // what the user types at the menu
  std::string_view menu_line;
  std::string_view entry_message;  // printed on a cleared screen when the mode is chosen
  bool blank_after_entry = false;
  book_format format = book_format::text;
  // The mode that the command line's `--format` with the format's name runs; at most one per
  // format.
  bool on_command_line = false;
  save_location save{};
  mode_questions questions;
  mode_entry entry = nullptr;
};

// Every mode, in the order of their menu inputs.
std::span<const download_mode> download_modes();

// The row of `code`; nothing for a code no mode has.
const download_mode* find_mode(int code);
// The row of a code of `mode_code`, which every row of the table has.
const download_mode& mode_row(mode_code code);

// The mode the command line runs for `format`, or the one whose format is named `name`; nothing
// when the command line offers none.
const download_mode* command_line_mode(book_format format);
const download_mode* command_line_mode_named(std::string_view name);

}  // namespace qorel
