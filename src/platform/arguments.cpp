/*
 * Collects the arguments after the program's name, on Windows from the wide command line, with
 * `argv` as the fallback when splitting that fails.
 */
#include "platform/arguments.h"

#ifdef _WIN32
// <shellapi.h> builds on <windows.h>.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "platform/win32_text.h"
#endif

namespace qorel {

std::vector<std::string> program_arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
#ifdef _WIN32
  (void)argv;
  int count = 0;
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 1; i < count; ++i) arguments.push_back(narrow(wide[i]));
    // One block holds the array and its strings, so it is freed only after the copying.
    LocalFree(wide);
    return arguments;
  }
#endif
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

}  // namespace qorel
