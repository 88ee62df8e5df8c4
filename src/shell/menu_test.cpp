// The main menu: choices compared exactly, the items that stay in the menu, the exits.

#include "shell/menu.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fake_site.h"
#include "platform/console.h"
#include "platform/files.h"
#include "shell/run_state.h"
#include "shell_test_support.h"

namespace qorel {
namespace {

class MainMenu : public testing::site_test {
 protected:
  MainMenu() { state() = run_state{}; }
  ~MainMenu() override { state() = run_state{}; }

  // Runs the menu until it ends the process, hands over, or the answers run out.
  std::optional<int> run_menu() {
    // Most tests stop the menu by queuing too few answers: the next read then throws input_ended,
    // and the text printed so far is examined.
    try {
      start();
    } catch (const program_exit& exit) {
      return exit.status;
    } catch (const input_ended&) {
    }
    // Reached when the menu hands over as well as when the answers run out; only an exit through
    // program_exit yields a status.
    return std::nullopt;
  }
  // Counts in the fixture's own console. Tests that create a separate screen have to look at that
  // one's text instead.
  std::size_t count(const std::string& part) const {
    return testing::occurrences(console.text(), part);
  }

  testing::started_with_site started{site_endpoints};
  testing::fresh_home home;
};

constexpr const char* menu_prompt = "请输入您的选择（1~10）:（默认“1”）\n";

TEST_F(MainMenu, PrintsBannerNoticeAndTheTenItems) {
  run_menu();
  const std::string text = console.text();
  EXPECT_TRUE(text.starts_with("欢迎使用 Qorel小说下载工具\n用户须知：\n")) << text;
  EXPECT_NE(console.raw().find(std::string(sgr_start(colour::yellow)) + "Qorel小说下载工具"),
            std::string::npos);
  EXPECT_NE(text.find("如果想要指定开始下载的章节，请在输入目录页链接时按Ctrl+C。\n"),
            std::string::npos);
  EXPECT_TRUE(text.ends_with(
      "作者不对使用本程序所造成的任何损失或损害承担责任。\n\n"
      "请选择以下操作：\n1. 进入正常模式\n2. 进入自动批量模式\n3. 进入分章保存模式\n"
      "4. 进入Debug模式\n5. 进入Epub电子书模式\n6. 查看更多\n7. 更新已下载的小说(已支持epub)\n"
      "8. 查看贡献（赞助）者名单\n9. 退出程序\n10. 撤回同意/重置默认路径\n" +
      std::string(menu_prompt)))
      << text;
}

// The download modes come from the table of modes, the other items from the menu: together they
// are numbered 1 to N, once each and in order, and the prompt names N.
TEST_F(MainMenu, ModesAndOtherItemsAreNumberedOnceInOrderUpToThePromptsLast) {
  run_menu();
  const std::string text = console.text();
  const std::size_t first = text.find("请选择以下操作：\n");
  const std::size_t prompt = text.find("请输入您的选择（1~");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(prompt, std::string::npos);
  std::size_t number = 0;
  std::size_t line = text.find('\n', first) + 1;
  for (; line < prompt; line = text.find('\n', line) + 1) {
    ++number;
    EXPECT_EQ(text.substr(line, text.find(". ", line) - line), std::to_string(number));
  }
  EXPECT_TRUE(
      text.substr(prompt).starts_with("请输入您的选择（1~" + std::to_string(number) + "）"));
}

TEST_F(MainMenu, ChoicesAreComparedExactly) {
  // The first four answers match no item. The empty one stands for "1" and opens the book prompt,
  // where the input ends.
  console.answer(" 1").answer("01").answer("11").answer("1 ").answer("");
  run_menu();
  EXPECT_EQ(count("无效的选择，请重新输入。\n"), 4u);
  EXPECT_EQ(count("<clear>"), 1u);  // only the empty answer (item 1) cleared the screen
  EXPECT_EQ(state().mode, mode_normal);
  EXPECT_NE(console.text().find("<clear>\n您已进入正常下载模式：\n请输入链接/ID"),
            std::string::npos);
}

TEST_F(MainMenu, ItemsOneToFiveSetTheirModeAndEntryMessage) {
  struct item_case {
    const char* input;
    int mode;
    const char* entry;
  };
  // Items 4 and 5 have a blank line between the entry message and the first question. Batch mode
  // goes on with urls.txt, so no link prompt is expected after its entry message.
  const item_case cases[] = {
      {"1", mode_normal, "您已进入正常下载模式：\n请输入链接"},
      {"2", mode_batch, "您已进入自动批量下载模式:\n"},
      {"3", mode_chapter, "您已进入分章保存模式:\n请输入链接"},
      {"4", mode_debug, "您已进入Debug模式，将会给出更多选项和调试信息。\n\n请输入链接"},
      {"5", mode_epub, "您已进入EPUB模式，将输出epub电子书文件。\n\n请输入链接"},
  };
  testing::scratch_working_folder work;  // batch mode creates urls.txt here
  for (const item_case& c : cases) {
    // A new console for each case keeps the output of earlier cases out of the search below.
    testing::scripted_console screen;
    screen.answer(c.input);
    run_menu();
    EXPECT_EQ(state().mode, c.mode) << c.input;
    EXPECT_NE(screen.text().find(std::string("<clear>\n") + c.entry), std::string::npos)
        << screen.text();
  }
}

TEST_F(MainMenu, AboutScreenAndContributorsReturnToTheMenu) {
  console.answer("6").answer("").answer("8").answer("");
  run_menu();
  const std::string text = console.text();
  EXPECT_NE(text.find("6\n<clear>\n作者："), std::string::npos);
  EXPECT_NE(
      text.find("最终用户许可协议(EULA)：" + process().eula_url + "\n按Enter键返回...\n<clear>\n"),
      std::string::npos)
      << text;
  // The empty line before the Enter prompt arises because the document ends with a line break and
  // print adds another.
  EXPECT_NE(
      text.find("8\n<clear>\n# 贡献者\n\n- 测试者甲\n- 测试者乙\n\n按Enter键返回...\n<clear>\n"),
      std::string::npos)
      << text;
  // Shown at the start, after item 6 and after item 8, where the input ends.
  EXPECT_EQ(count("请选择以下操作："), 3u);
}

TEST_F(MainMenu, ContributorListFailuresAreReported) {
  site.set_document("CONTRIBUTORS.md", {404, "not found", "text/plain"});
  console.answer("8").answer("");
  run_menu();
  EXPECT_NE(console.text().find(
                "8\n<clear>\n获取贡献名单失败，HTTP响应代码: 404\n按Enter键返回...\n<clear>\n"),
            std::string::npos);

  endpoints unreachable = site_endpoints;
  unreachable.doc_base_url = "http://127.0.0.1:1/docs/";
  const testing::started_with_site nowhere(unreachable);
  testing::scripted_console screen;
  screen.answer("8").answer("");
  run_menu();
  EXPECT_NE(screen.text().find("<clear>\n发生错误: "), std::string::npos) << screen.text();
  EXPECT_EQ(screen.text().find("获取贡献名单失败"), std::string::npos);
}

TEST_F(MainMenu, ExitAsksUntilYesOrNo) {
  // "n" is no valid answer and the question is repeated; "No" and the empty answer return to the
  // menu; "YeS" shows that case is ignored. The last empty answer is the Enter before the exit.
  console.answer("9")
      .answer("n")
      .answer("No")
      .answer("9")
      .answer("")
      .answer("9")
      .answer("YeS")
      .answer("");
  EXPECT_EQ(run_menu(), 0);
  const std::string question = "您确定要退出程序吗(yes/no)(默认:no): ";
  EXPECT_NE(console.text().find("9\n<clear>\n" + question + "n\n输入无效，请重新输入。\n" +
                                question + "No\n<clear>\n欢迎使用"),
            std::string::npos);
  EXPECT_NE(console.text().find("9\n<clear>\n" + question + "\n<clear>\n欢迎使用"),
            std::string::npos);
  EXPECT_TRUE(console.text().ends_with(question + "YeS\n按Enter退出程序...\n"));
}

TEST_F(MainMenu, WithdrawalRewritesTheRecordAndEnds) {
  // A recognisable old content shows that declining leaves the record untouched.
  write_bytes(process().eula_path, "old record\n");
  console.answer("10").answer("1").answer("no");
  EXPECT_EQ(run_menu(), std::nullopt);  // declined: back in the menu until the input ends
  EXPECT_EQ(read_file(process().eula_path), "old record\n");
  EXPECT_NE(console.text().find("10\n<clear>\n1-> 撤回同意  2-> 重置默认路径\n1\n"
                                "您确定要撤回同意吗(yes/no)(默认:no): no\n<clear>\n欢迎使用"),
            std::string::npos);

  testing::scripted_console screen;
  screen.answer("10").answer("1").answer("yes").answer("");
  EXPECT_EQ(run_menu(), 0);
  EXPECT_EQ(read_file(process().eula_path), testing::agreement_record_text("no", "None"));
  EXPECT_TRUE(screen.text().ends_with("yes\n您已撤回同意\n按Enter键退出程序...\n"));
}

TEST_F(MainMenu, ResetDeletesTheRememberedFoldersAndEnds) {
  // The second round starts without the file, as the first has deleted it: resetting with nothing
  // to delete reports success too.
  for (bool present : {true, false}) {
    if (present) write_bytes(process().config_path, "{}");
    testing::scripted_console screen;
    screen.answer("10").answer("2").answer("");
    EXPECT_EQ(run_menu(), 0);
    EXPECT_FALSE(fs::exists(process().config_path));
    EXPECT_TRUE(screen.text().ends_with("2\n已重置默认路径\n按Enter键退出程序...\n"));
  }
}

TEST_F(MainMenu, OtherAnswersToItemTenEndTheProgram) {
  // Unlike the main menu, this question has no default for an empty answer, and " 1" is not
  // trimmed to "1".
  for (const char* answer : {"3", "", " 1"}) {
    // The file is there so that its survival proves the reset branch was not taken.
    write_bytes(process().config_path, "{}");
    testing::scripted_console screen;
    screen.answer("10").answer(answer).answer("");
    EXPECT_EQ(run_menu(), 0) << answer;
    EXPECT_TRUE(screen.text().ends_with("\n输入无效\n按Enter键退出程序...\n")) << answer;
    EXPECT_TRUE(fs::exists(process().config_path));
  }
}

}  // namespace
}  // namespace qorel
