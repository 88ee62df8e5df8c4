// qorel_testbed: the program with every endpoint setting taken from a command-line option, for
// tests and the demo. Never installed. The arguments after the endpoint options are the
// program's own command line.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/arguments.h"
#include "shell/command_line.h"
#include "shell/main_loop.h"
#include "site/endpoints.h"
#include "test_time_http.h"

namespace {

// One row of the option table: the spelling and the `endpoints` member it sets, so that `main`
// assigns whichever matched through one pointer to member.
struct option {
  const char* name;
  std::string qorel::endpoints::*field;
};

constexpr option options[] = {
    {"--site-origin", &qorel::endpoints::site_origin},
    {"--content-api-origin", &qorel::endpoints::content_api_origin},
    {"--share-link-host", &qorel::endpoints::share_link_host},
    {"--release-api-url", &qorel::endpoints::release_api_url},
    {"--release-page-url", &qorel::endpoints::release_page_url},
    {"--doc-base-url", &qorel::endpoints::doc_base_url},
};

// Returns the exit status 2 so that `main` can end with `return usage()`.
int usage() {
  std::fputs(
      "usage: qorel_testbed [--site-origin URL] [--content-api-origin URL]\n"
      "       [--share-link-host HOST] [--release-api-url URL]\n"
      "       [--release-page-url URL] [--doc-base-url URL] [--start-note TEXT]\n"
      "       [--pause-scale FACTOR]   (0: no pauses before chapter requests)\n"
      "       [--timeout-scale FACTOR] (0: requests wait without a time-out)\n"
      "       [COMMAND...]             (the program's own command line)\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Filled by position, so the values must keep the order of the members of `endpoints`. An
  // address no option replaces stays on localhost.
  qorel::endpoints e = {"http://localhost",
                        "http://localhost",
                        "share.localhost",
                        "http://localhost/release",
                        "http://localhost/release-page",
                        "http://localhost/doc/"};
  const std::vector<std::string> arguments = qorel::program_arguments(argc, argv);
  qorel::program_options program;
  qorel::testing::time_http_changes waits;
  std::size_t i = 0;
  for (; i < arguments.size(); ++i) {
    if (arguments[i] == "--start-note" && i + 1 < arguments.size()) {
      program.start_note = arguments[++i];
      continue;
    }
    const bool pauses = arguments[i] == "--pause-scale";
    if ((pauses || arguments[i] == "--timeout-scale") && i + 1 < arguments.size()) {
      char* end = nullptr;
      const double factor = std::strtod(arguments[++i].c_str(), &end);
      // `end` stops at the first character that is not part of the number: `0.5x` leaves it at the
      // `x` and is refused, as is `-1`.
      if (*end != '\0' || factor < 0) return usage();
      (pauses ? waits.pause_scale : waits.timeout_scale) = factor;
      continue;
    }
    const option* match = nullptr;
    for (const option& o : options) {
      if (arguments[i] == o.name) match = &o;
    }
    // The first argument that is no option starts the command, and `i` stays on it: `--pause-scale
    // 0 update b.txt` stops at 2, leaving `update b.txt`.
    if (!match) break;
    if (i + 1 >= arguments.size()) return usage();
    e.*(match->field) = arguments[++i];
  }
  const std::vector<std::string> command(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                                         arguments.end());
  // Must be a named local: its changes hold only while it lives, and it has to outlast the run in
  // the return statement.
  const qorel::testing::test_time_http doorway(std::move(waits));
  // Without a command the interactive program runs; only there does the start note have an effect.
  return command.empty() ? qorel::run_program(e, program) : qorel::run_command_line(command, e);
}
