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
#include "scratch_folder.h"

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

// The agreement already accepted in `home`, so that the program goes straight to the menu.
inline void accept_agreement(const fake_site& site, const fs::path& home) {
  const endpoints e = site.endpoint_settings();
  fs::create_directories(home / "qorel_data");
  write_bytes(home / "qorel_data" / "eula.txt",
              "eula_url: " + e.doc_base_url + "EULA.md\nlicense_url: " + e.doc_base_url +
                  "LICENSE.md\nagreed: \nyes\neula_date: \n2024-05-01\n\n");
}

enum class download_kind { text, epub };

// From the menu through the questions of a whole-book download of `book_id` (menu item 1 with
// the default encoding, or 5), `last_keys` answering the save-location question; the download
// runs when this returns.
inline void start_download(terminal_run& run, download_kind kind, const std::string& book_id,
                           std::string_view last_keys = "\n") {
  ASSERT_TRUE(run.expect("请输入您的选择（1~10）:（默认“1”）")) << run.output();
  run.type(kind == download_kind::epub ? "5\n" : "1\n");
  ASSERT_TRUE(run.expect("请输入链接/ID，或输入s以进入搜索模式：")) << run.output();
  run.type(book_id + "\n");
  if (kind == download_kind::text) {
    ASSERT_TRUE(run.expect("3-> 搜索编码")) << run.output();
    run.type("\n");
  }
  ASSERT_TRUE(run.expect("是否自行选择保存路径(yes/no)(默认:no):")) << run.output();
  run.type(last_keys);
}

#ifdef QOREL_SOURCE_DIR  // defined for the test programs, not for the test kit
// A home and a working folder for runs of the program, removed afterwards; the working folder
// holds a copy of the assets, which the program looks for there.
struct program_folders {
  explicit program_folders(const std::string& label)
      : home_folder(label + "-home"), work_folder(label + "-work") {
    fs::copy(to_path(QOREL_SOURCE_DIR) / "assets", work / "assets", fs::copy_options::recursive);
  }

  scratch_folder home_folder;
  scratch_folder work_folder;
  const fs::path& home = home_folder.path();
  const fs::path& work = work_folder.path();
};
#endif

}  // namespace qorel::testing
