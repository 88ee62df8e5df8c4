#pragma once
// A program running in a pseudo-terminal, for the end-to-end tests: what it shows as a reader
// sees it, keys typed at it, and its exit status. Every wait has a deadline so that a hanging
// program fails the test instead of stopping the suite. POSIX only (forkpty): on Windows
// `started()` is false and the tests that need it skip themselves.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fake_site.h"
#include "platform/files.h"

namespace qorel::testing {

using clock_type = std::chrono::steady_clock;

class terminal_run {
 public:
  // Starts `program` with `arguments` in `work`, its home folder `home`, TERM=xterm.
  terminal_run(const std::string& program, const std::vector<std::string>& arguments,
               const fs::path& home, const fs::path& work);
#ifdef QOREL_TESTBED_PATH  // defined for the test programs, not for the test kit
  // Starts the testbed (qorel_testbed).
  terminal_run(const std::vector<std::string>& arguments, const fs::path& home,
               const fs::path& work)
      : terminal_run(QOREL_TESTBED_PATH, arguments, home, work) {}
#endif
  ~terminal_run();
  terminal_run(const terminal_run&) = delete;
  terminal_run& operator=(const terminal_run&) = delete;

  bool started() const { return pid_ > 0; }

  // Reads until `text` appears in the output after everything matched before; false at the
  // deadline or when the program closed the terminal first.
  bool expect(std::string_view text);

  void type(std::string_view keys);
  void press_ctrl_c() { type("\x03"); }
  void end_input() { type("\x04"); }

  // The exit status, reading the terminal meanwhile; nothing at the deadline.
  std::optional<int> exit_status();

  // The output so far without escape sequences and carriage returns.
  std::string output() const;

  // Ends the program at once with SIGKILL, as a crash or a power cut would, and waits for it.
  void kill_now();

  // Reads what the program printed meanwhile, without waiting.
  void drain();

 private:
  // Waits for output until `deadline`; false once the terminal is closed.
  bool read_some(std::chrono::steady_clock::time_point deadline);

  int pid_ = -1;
  int master_ = -1;
  std::string raw_;
  std::size_t matched_ = 0;
  std::optional<int> status_;
};

// The options that point the testbed at `site`.
inline std::vector<std::string> testbed_options(const fake_site& site) {
  const endpoints e = site.endpoint_settings();
  return {"--site-origin",      e.site_origin,      "--content-api-origin", e.content_api_origin,
          "--share-link-host",  e.share_link_host,  "--release-api-url",    e.release_api_url,
          "--release-page-url", e.release_page_url, "--doc-base-url",       e.doc_base_url};
}

// The agreement already accepted in `home`, so that the program goes straight to the menu.
inline void accept_agreement(const fake_site& site, const fs::path& home) {
  const endpoints e = site.endpoint_settings();
  fs::create_directories(home / "qorel_data");
  write_bytes(home / "qorel_data" / "eula.txt",
              "eula_url: " + e.doc_base_url + "EULA.md\nlicense_url: " + e.doc_base_url +
                  "LICENSE.md\nagreed: \nyes\neula_date: \n2024-05-01\n\n");
}

}  // namespace qorel::testing
