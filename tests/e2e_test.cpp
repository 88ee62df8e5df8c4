// End-to-end runs of the real program (qorel_testbed) in a pseudo-terminal, against the fake site:
// start-up, a whole download, Ctrl+C and the exit status. Every wait has a deadline so that a
// hanging program fails the test instead of stopping the suite.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fake_site.h"
#include "platform/files.h"
#include "scratch_folder.h"
#include "terminal_run.h"
#include "test_system.h"

namespace qorel {
namespace {

using testing::terminal_run;

class EndToEnd : public ::testing::Test {
 protected:
  EndToEnd() {
    fs::copy(to_path(QOREL_SOURCE_DIR) / "assets", work_ / "assets", fs::copy_options::recursive);
  }
  void SetUp() override { QOREL_SKIP_ON_WINDOWS("the runs need a pseudo-terminal (forkpty)"); }

  // The testbed in a pseudo-terminal, pointed at the fake site.
  terminal_run start() const { return terminal_run(QOREL_TESTBED_PATH, options(), home_, work_); }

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

}  // namespace
}  // namespace qorel
