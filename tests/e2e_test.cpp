// End-to-end runs of the real program (qorel_testbed) in a pseudo-terminal, against the fake site:
// start-up, a whole download, Ctrl+C and the exit status. Every wait has a deadline so that a
// hanging program fails the test instead of stopping the suite.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "fake_site.h"
#include "modes/update_record.h"
#include "platform/files.h"
#include "scratch_folder.h"
#include "terminal_run.h"
#include "test_system.h"

namespace qorel {
namespace {

using testing::clock_type;
using testing::terminal_run;

class EndToEnd : public ::testing::Test {
 protected:
  EndToEnd() {
    fs::copy(to_path(QOREL_SOURCE_DIR) / "assets", work_ / "assets", fs::copy_options::recursive);
  }
  void SetUp() override { QOREL_SKIP_ON_WINDOWS("the runs need a pseudo-terminal (forkpty)"); }

  // The testbed in a pseudo-terminal, pointed at the fake site.
  terminal_run start() const { return terminal_run(QOREL_TESTBED_PATH, options(), home_, work_); }

  std::vector<std::string> options() const { return testing::testbed_options(site); }

  // The agreement already accepted, so that the program goes straight to the menu.
  void accept_agreement() const { testing::accept_agreement(site, home_); }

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

 private:
  testing::scratch_folder home_folder_{"e2e-home"};
  testing::scratch_folder work_folder_{"e2e-work"};

 protected:
  const fs::path& home_ = home_folder_.path();
  const fs::path& work_ = work_folder_.path();
};

TEST_F(EndToEnd, FirstStartAgreesDownloadsABookAndExitsWithZero) {
  terminal_run run = start();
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
  const std::string book = read_file(work_ / to_path("测试之书.txt"));
  EXPECT_NE(book.find("测试之书"), std::string::npos);
}

TEST_F(EndToEnd, CtrlCAtTheExitPromptShowsTheMenuAndAtTheMenuEndsTheProgram) {
  accept_agreement();
  terminal_run run = start();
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
  terminal_run run = start();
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
  terminal_run run = start();
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.expect("请输入您的选择（1~10）:（默认“1”）")) << run.output();
  run.end_input();
  EXPECT_EQ(run.exit_status(), 0) << run.output();
}

TEST_F(EndToEnd, DecliningTheAgreementEndsWithZeroAndNoRecord) {
  terminal_run run = start();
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
