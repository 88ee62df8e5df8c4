#pragma once
// The program's command-line arguments as UTF-8. On Windows `argv` holds them in the ANSI code
// page (characters outside it lost), so they are taken from the wide command line instead.

#include <string>
#include <vector>

namespace qorel {

// The arguments after the program's name.
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace qorel
