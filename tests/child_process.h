#pragma once
// Child processes that the tests start: the settings a child must not inherit, and on Windows
// the one way to start a child with its standard streams as pipes.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace qorel::testing {

// gtest's sharding settings of a sharded run (an environment entry "NAME=value"): a child that
// is itself a test program must run the tests it is given whatever shard started it.
bool is_shard_setting(std::string_view entry);

#ifdef _WIN32

// What a child is started with.
struct child_setup {
  fs::path program;
  std::vector<std::string> arguments;  // UTF-8
  fs::path work;                       // its working folder; empty for this process's own
  // Set in its environment (UTF-8 names and values), over any entry of the same name; the rest
  // of this process's environment is passed on without the shard settings.
  std::vector<std::pair<std::string, std::string>> variables;
  bool input_pipe = false;  // false: standard input reads NUL, ended at once
  bool error_pipe = false;  // false: standard error goes to the standard output pipe
};

// A started child: its process and this side's ends of its pipes, all owned by the caller.
struct child_handles {
  HANDLE process = nullptr;
  HANDLE input = nullptr;   // writes to its standard input; nullptr when it reads NUL
  HANDLE output = nullptr;  // reads its standard output
  HANDLE error = nullptr;   // reads its standard error; nullptr when it shares `output`
};

// Starts the child; nothing (and nothing left open) when it cannot be started. The child
// inherits its own pipe ends and no other handle of this process, so each pipe ends when its
// child does, even with children started from several threads at once.
std::optional<child_handles> start_child(const child_setup& setup);

// The command line that gives `program` exactly `arguments` as it parses them
// (CommandLineToArgvW and the C runtime's rules of quotes and backslashes).
std::wstring command_line(const fs::path& program, const std::vector<std::string>& arguments);

#endif

}  // namespace qorel::testing
