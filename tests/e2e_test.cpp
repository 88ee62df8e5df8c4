// End-to-end runs of the real program (qorel_testbed) in a pseudo-terminal, against the fake site:
// start-up, a whole download, Ctrl+C and the exit status. Every wait has a deadline so that a
// hanging program fails the test instead of stopping the suite.

// POSIX only: the pseudo-terminal comes from forkpty.
#ifndef _WIN32

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fake_site.h"
#include "modes/update_record.h"
#include "platform/files.h"
#include "shell/shell_test_support.h"

namespace qorel {
namespace {

using clock_type = std::chrono::steady_clock;
constexpr auto patience = std::chrono::seconds(20);

// Terminal output as a reader sees it: escape sequences and carriage returns removed.
std::string visible(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\x1b' && i + 1 < raw.size()) {
      const char kind = raw[i + 1];
      if (kind == '[') {  // CSI: parameters up to a final byte
        i += 2;
        while (i < raw.size() && !(raw[i] >= '@' && raw[i] <= '~')) ++i;
      } else if (kind == ']') {  // OSC: up to BEL or ST
        i += 2;
        while (i < raw.size() && raw[i] != '\a' && !(raw[i] == '\x1b' && i + 1 < raw.size())) ++i;
        if (i < raw.size() && raw[i] == '\x1b') ++i;
      } else {
        ++i;
      }
      continue;
    }
    if (c == '\r') continue;
    out.push_back(c);
  }
  return out;
}

// The testbed running in a pseudo-terminal.
class terminal_run {
 public:
  terminal_run(const std::vector<std::string>& arguments, const fs::path& home,
               const fs::path& work) {
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 200;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(work.c_str()) != 0) _exit(126);
      setenv("HOME", home.c_str(), 1);
      setenv("TERM", "xterm", 1);
      std::vector<char*> argv;
      static std::string program = QOREL_TESTBED_PATH;
      argv.push_back(program.data());
      for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }
  ~terminal_run() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  terminal_run(const terminal_run&) = delete;
  terminal_run& operator=(const terminal_run&) = delete;

  bool started() const { return pid_ > 0; }

  // Reads until `text` appears in the output after everything matched before; false at the
  // deadline or when the program closed the terminal first.
  bool expect(std::string_view text) {
    const auto deadline = clock_type::now() + patience;
    for (;;) {
      const std::string seen = visible(raw_);
      const std::size_t at = seen.find(text, matched_);
      if (at != std::string::npos) {
        matched_ = at + text.size();
        return true;
      }
      if (clock_type::now() > deadline || !read_some(deadline)) return false;
    }
  }

  void type(std::string_view keys) {
    const ssize_t written = write(master_, keys.data(), keys.size());
    ASSERT_EQ(written, static_cast<ssize_t>(keys.size()));
  }
  void press_ctrl_c() { type("\x03"); }
  void end_input() { type("\x04"); }

  // The exit status, reading the terminal meanwhile; nothing at the deadline.
  std::optional<int> exit_status() {
    const auto deadline = clock_type::now() + patience;
    while (!status_) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (clock_type::now() > deadline) return std::nullopt;
      read_some(deadline);
    }
    return status_;
  }

  std::string output() const { return visible(raw_); }

 private:
  // Waits for output until `deadline`; false once the terminal is closed.
  bool read_some(clock_type::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
    pollfd waiting{master_, POLLIN, 0};
    const int ready =
        poll(&waiting, 1, static_cast<int>(std::max<long>(1, std::min<long>(100, left.count()))));
    if (ready <= 0) return true;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;  // EIO: the program is gone
    raw_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  std::string raw_;
  std::size_t matched_ = 0;
  std::optional<int> status_;
};

class EndToEnd : public ::testing::Test {
 protected:
  EndToEnd() : home_(testing::fresh_folder("e2e-home")), work_(testing::fresh_folder("e2e-work")) {
    fs::copy(fs::path(QOREL_SOURCE_DIR) / "assets", work_ / "assets", fs::copy_options::recursive);
  }
  ~EndToEnd() override {
    std::error_code ignored;
    fs::remove_all(home_, ignored);
    fs::remove_all(work_, ignored);
  }

  std::vector<std::string> options() const {
    const endpoints e = site.endpoint_settings();
    return {"--site-origin",      e.site_origin,      "--content-api-origin", e.content_api_origin,
            "--share-link-host",  e.share_link_host,  "--release-api-url",    e.release_api_url,
            "--release-page-url", e.release_page_url, "--doc-base-url",       e.doc_base_url};
  }

  // The agreement already accepted, so that the program goes straight to the menu.
  void accept_agreement() const {
    const endpoints e = site.endpoint_settings();
    fs::create_directories(home_ / "qorel_data");
    write_bytes(home_ / "qorel_data" / "eula.txt",
                "eula_url: " + e.doc_base_url + "EULA.md\nlicense_url: " + e.doc_base_url +
                    "LICENSE.md\nagreed: \nyes\neula_date: \n2024-05-01\n\n");
  }

  // From the menu through the questions of a whole-book download of the sample book, up to the
  // exit prompt. `last_keys` answer the save-location question.
  static void download_sample_book(terminal_run& run, std::string_view last_keys = "\n") {
    ASSERT_TRUE(run.expect("请输入您的选择（1~10）:（默认“1”）")) << run.output();
    run.type("1\n");
    ASSERT_TRUE(run.expect("请输入链接/ID，或输入s以进入搜索模式：")) << run.output();
    run.type("7001\n");
    ASSERT_TRUE(run.expect("3-> 搜索编码")) << run.output();
    run.type("\n");
    ASSERT_TRUE(run.expect("是否自行选择保存路径(yes/no)(默认:no):")) << run.output();
    run.type(last_keys);
    ASSERT_TRUE(run.expect("按Enter键退出（按Ctrl+C重新开始）...")) << run.output();
  }

  testing::fake_site site;
  fs::path home_;
  fs::path work_;
};

TEST_F(EndToEnd, FirstStartAgreesDownloadsABookAndExitsWithZero) {
  terminal_run run(options(), home_, work_);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.expect("在继续使用之前，请阅读并同意以下协议：")) << run.output();
  ASSERT_TRUE(run.expect("请输入：")) << run.output();
  run.type("yes\n");
  ASSERT_TRUE(run.expect("您正在使用最新版")) << run.output();
  download_sample_book(run);
  run.type("\n");
  EXPECT_EQ(run.exit_status(), 0) << run.output();

  const std::string record = read_file(home_ / "qorel_data" / "eula.txt");
  EXPECT_NE(record.find("\nyes\neula_date: \n2024-05-01\n\n"), std::string::npos) << record;
  const std::string book = read_file(work_ / "测试之书.txt");
  EXPECT_NE(book.find("测试之书"), std::string::npos);
}

TEST_F(EndToEnd, CtrlCAtTheExitPromptShowsTheMenuAndAtTheMenuEndsTheProgram) {
  accept_agreement();
  terminal_run run(options(), home_, work_);
  ASSERT_TRUE(run.started());
  download_sample_book(run);
  run.press_ctrl_c();
  ASSERT_TRUE(run.expect("请选择以下操作：")) << run.output();
  ASSERT_TRUE(run.expect("请输入您的选择（1~10）:（默认“1”）")) << run.output();
  run.press_ctrl_c();
  const std::optional<int> status = run.exit_status();
  ASSERT_TRUE(status.has_value()) << run.output();
  EXPECT_NE(*status, 0);
}

TEST_F(EndToEnd, EnterTypedDuringTheDownloadDoesNotAnswerTheExitPrompt) {
  accept_agreement();
  terminal_run run(options(), home_, work_);
  ASSERT_TRUE(run.started());
  // The answer and two more Enters, still waiting when the download starts.
  download_sample_book(run, "\n\n\n");
  // Had a waiting Enter answered the prompt, the program would be gone and the menu not return.
  run.press_ctrl_c();
  ASSERT_TRUE(run.expect("请选择以下操作：")) << run.output();
  ASSERT_TRUE(run.expect("请输入您的选择（1~10）:（默认“1”）")) << run.output();
  run.end_input();
  EXPECT_EQ(run.exit_status(), 0) << run.output();
}

TEST_F(EndToEnd, EndOfInputAtTheMenuEndsWithZero) {
  accept_agreement();
  terminal_run run(options(), home_, work_);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.expect("请输入您的选择（1~10）:（默认“1”）")) << run.output();
  run.end_input();
  EXPECT_EQ(run.exit_status(), 0) << run.output();
}

TEST_F(EndToEnd, DecliningTheAgreementEndsWithZeroAndNoRecord) {
  terminal_run run(options(), home_, work_);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.expect("请输入：")) << run.output();
  run.type("no\n");
  ASSERT_TRUE(run.expect("感谢您的使用！")) << run.output();
  EXPECT_EQ(run.exit_status(), 0) << run.output();
  EXPECT_FALSE(fs::exists(home_ / "qorel_data" / "eula.txt"));
}

// Fault injection: text updates killed with SIGKILL at random moments, in a loop bounded in
// count and time; after every kill the next update finds book and record in step or settles the
// interrupted update, so that the finished book holds every chapter exactly once.
TEST_F(EndToEnd, TextUpdatesKilledAtRandomMomentsNeverDuplicateOrLoseAChapter) {
  accept_agreement();
  {
    terminal_run run(options(), home_, work_);
    ASSERT_TRUE(run.started());
    download_sample_book(run);
    run.type("\n");
    ASSERT_EQ(run.exit_status(), 0) << run.output();
  }
  // The book cut back to its first chapter, and its record saying so.
  const fs::path book = work_ / to_path("测试之书.txt");
  const fs::path record = home_ / "qorel_data" / to_path("测试之书.upd");
  const std::string whole = read_file(book);
  const std::size_t second = whole.find("\n\n\n第2章");
  ASSERT_NE(second, std::string::npos);
  const std::string url = read_update_record(record).url;
  auto cut_back = [&] {
    write_bytes(book, whole.substr(0, second));
    write_update_record(record, url, std::string("8001"), "utf-8", book);
  };

  auto update = [&](terminal_run& run) {
    ASSERT_TRUE(run.expect("请输入您的选择（1~10）:（默认“1”）")) << run.output();
    run.type("7\n");
    ASSERT_TRUE(run.expect("3-> epub批量")) << run.output();
    run.type("1\n");
    ASSERT_TRUE(run.expect("请将要更新的小说拖动到窗口中")) << run.output();
    run.type(path_string(book) + "\n");
  };
  // The next run completes the book: every chapter once, the record in step, nothing left over.
  auto finish_and_check = [&] {
    terminal_run run(options(), home_, work_);
    ASSERT_TRUE(run.started());
    update(run);
    ASSERT_TRUE(run.expect("测试之书 已")) << run.output();
    ASSERT_TRUE(run.expect("按Enter键退出")) << run.output();
    run.type("\n");
    EXPECT_EQ(run.exit_status(), 0) << run.output();
    EXPECT_EQ(run.output().find("hash校验未通过"), std::string::npos) << run.output();
    const std::string finished = read_file(book);
    for (int n = 1; n <= 6; ++n) {
      const std::string heading = "\n\n\n第" + std::to_string(n) + "章";
      const std::size_t first = finished.find(heading);
      EXPECT_NE(first, std::string::npos) << n;
      EXPECT_EQ(finished.find(heading, first + 1), std::string::npos) << n << " twice";
    }
    const update_record last = read_update_record(record);
    EXPECT_EQ(last.last_chapter_id, "8013");
    EXPECT_EQ(last.save_sha256, file_sha256(book));
    for (const fs::path& folder : {work_, home_ / "qorel_data"})
      for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = path_string(entry.path().filename());
        EXPECT_EQ(name.find("tmp"), std::string::npos) << name;
        EXPECT_EQ(name.find(".pending"), std::string::npos) << name;
      }
  };

  std::random_device seed_source;
  const unsigned seed = seed_source();
  std::mt19937 random(seed);
  const auto loop_end = clock_type::now() + std::chrono::seconds(30);
  int kills = 0, mid_update = 0;
  for (int i = 0; i < 10 && clock_type::now() < loop_end && !HasFailure(); ++i) {
    cut_back();
    const std::string before = read_file(book);
    {
      terminal_run run(options(), home_, work_);
      ASSERT_TRUE(run.started());
      update(run);
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 150));
    }  // SIGKILL
    ++kills;
    const std::string now = read_file(book);
    if (now != before && now.find("\n\n\n第6章") == std::string::npos) ++mid_update;
    finish_and_check();
  }
  std::printf("[ kill loop ] seed %u: %d kills, %d left the book mid-update\n", seed, kills,
              mid_update);
}

}  // namespace
}  // namespace qorel

#endif  // _WIN32
