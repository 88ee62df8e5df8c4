#pragma once
// Start-up and the main loop of the program.

#include <functional>
#include <string>

#include "site/endpoints.h"

namespace qorel {

// What the start-up hands to the dialogue besides the endpoints.
struct program_options {
  // A note printed once after the start-up screens have been cleared, above the first menu (the
  // testbed's demo says there where its folders are). Nothing when empty.
  std::string start_note;
};

// Runs the program, talking to `site`, until it ends and returns the exit status.
int run_program(const endpoints& site, const program_options& options = {});

// The start-up the dialogue and the command line share: the process values (with `site`), the
// console and the Ctrl+C handler. Touches no file. Runs `body` meanwhile and returns its status;
// what it throws passes.
int run_started(const endpoints& site, const std::function<int()>& body);

// Creates the data folder when it is missing and tidies the chapter store in it, once the program
// is about to use them (not for --help, --version or a usage error). Returns false, having said
// so in red, when the data folder's place is taken by something that is no folder.
bool open_data_folder();

// One pass of the main loop after the menu has returned: the exit prompt, or the retry form of
// the parameter dialog when the operation returned a text. Throws `program_exit` at the exit.
void after_operation();

}  // namespace qorel
