#pragma once
// A program run as a scheduled task runs it: standard output and standard error as pipes,
// standard input at its end. Every wait has a deadline, so that a hanging program fails the test
// instead of stopping the suite. Standard output and standard error come as the program wrote
// them: on Windows its line ends are CR LF.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/files.h"

namespace qorel::testing {

struct piped_result {
  bool started = false;
  int status = -1;  // the exit status; -1 when the program was still running at the deadline
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs `program` with `arguments` in `work`, its home folder `home` (HOME, and USERPROFILE on
// Windows). `interrupt_when` sees standard error as it grows; the first time it gives true, the
// program gets Ctrl+C (SIGINT). Windows sends Ctrl+C only to programs on the sender's own
// console, which a piped run is not: there it only watches, and a true fails the test, so the
// tests that press Ctrl+C skip there.
piped_result piped_run(const std::string& program, const std::vector<std::string>& arguments,
                       const fs::path& home, const fs::path& work,
                       const std::function<bool(const std::string&)>& interrupt_when = {});

// Each line of a command's standard output as JSON (lines end in LF, or CR LF on Windows).
std::vector<nlohmann::json> json_lines(const std::string& out);

// `path` as the program's JSON lines name a file: absolute, symbolic links resolved as in the
// program's working folder.
std::string printed_path(const fs::path& path);

#ifndef _WIN32
// A program made ready, before a fork, to be started in the child: a test process's other
// threads (its fake site's) may hold the allocator's lock at the fork, which then stays locked in
// the child for good, so the child must allocate nothing. It enters `work` and becomes
// `program` with `arguments`, HOME set to `home` and `environment` ("NAME=value") added to the
// test's own environment.
class program_start {
 public:
  program_start(const std::string& program, const std::vector<std::string>& arguments,
                const fs::path& home, const fs::path& work,
                const std::vector<std::string>& environment = {});
  // In the child after fork; ends it with status 126 or 127 when it cannot.
  [[noreturn]] void become() const;

 private:
  std::string program_;
  std::string work_;
  std::vector<std::string> arguments_;
  std::vector<std::string> environment_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};
#endif

}  // namespace qorel::testing
