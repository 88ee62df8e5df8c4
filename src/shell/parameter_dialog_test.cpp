// The download parameter dialog: each mode's questions, the book prompt's outcomes, the
// start-chapter dialog and the batch list file.

#include "shell/parameter_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_site.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/system.h"
#include "scripted_dialogs.h"
#include "shell/run_state.h"
#include "shell_test_support.h"
#include "site/book_reference.h"

namespace qorel {
namespace {

// These texts are spelled out here instead of being taken from the dialog, so a changed wording
// fails a test. All but `path_prompt` end in a line break; the answer to `path_prompt` is
// therefore echoed right behind its colon.
constexpr const char* book_prompt = "请输入链接/ID，或输入s以进入搜索模式：\n";
constexpr const char* encoding_prompt =
    "请输入保存文件所使用的编码(默认:1)：1 -> utf-8 | 2 -> gb2312 | 3-> 搜索编码\n";
constexpr const char* path_prompt = "是否自行选择保存路径(yes/no)(默认:no):";
constexpr const char* start_prompt = "您已按下Ctrl+C，请输入起始章节的id(输入help以查看帮助):\n";
constexpr const char* default_path_note = "(初始默认路径为程序所在文件夹，命令行为执行目录)\n";

class ParameterDialog : public testing::site_test {
 protected:
  // `state()` is one object for the whole process, and the dialog keeps old values such as the
  // start chapter. Clearing it before and after each test keeps the tests independent of their
  // order.
  ParameterDialog() { state() = run_state{}; }
  ~ParameterDialog() override { state() = run_state{}; }

  // The dialog reads its mode from the run state, so the mode is set first. `ask_parameters`
  // dispatches nothing, so no download starts here.
  void run(int mode, bool retry = false) {
    state().mode = mode;
    ask_parameters(retry);
  }

  testing::started_with_site started{site_endpoints};
  testing::scripted_dialogs boxes;
};

TEST_F(ParameterDialog, NormalModeAsksBookEncodingAndSaveLocation) {
  state().page_url = "left over";
  console.answer("")
      .answer("search")
      .answer("s ")
      .answer("12345")
      .answer(" 1")
      .answer("")
      .answer("y")
      .answer("YES");
  run(mode_normal);
  EXPECT_EQ(state().book_id, "12345");
  EXPECT_EQ(state().page_url, book_page_url("12345", site_endpoints));
  EXPECT_EQ(state().txt_encoding, "utf-8");
  EXPECT_EQ(state().ua, std::string(default_user_agent));
  EXPECT_EQ(state().type_path_num, 1);
  EXPECT_EQ(state().start_chapter_id, "0");
  const std::string unrecognised = "无法识别的内容，请重新输入。\n";
  EXPECT_EQ(console.text(),
            std::string(book_prompt) + "\n" + unrecognised + book_prompt + "search\n" +
                unrecognised + book_prompt + "s \n" + unrecognised + book_prompt + "12345\n" +
                encoding_prompt + " 1\n输入无效，请重新输入。\n" + encoding_prompt + "\n" +
                "你选择的保存编码是：utf-8\n" + path_prompt + "y\n输入无效，请重新输入。\n" +
                path_prompt + "YES\n您选择了自定义保存路径，请在获取完成后选择保存路径。\n");
  EXPECT_NE(console.raw().find(std::string(sgr_start(colour::yellow)) + "无法识别的内容"),
            std::string::npos);
}

TEST_F(ParameterDialog, LinksToTheSiteGiveTheirIdOrAWarning) {
  const std::string origin = site_endpoints.site_origin;
  console.answer(origin + "/page/").answer(origin + "/page/7001?tab=1").answer("2").answer("No");
  run(mode_chapter);
  EXPECT_EQ(state().book_id, "7001");
  EXPECT_EQ(state().page_url, origin + "/page/7001");
  EXPECT_EQ(state().txt_encoding, "gb2312");
  EXPECT_EQ(state().type_path_num, 0);
  EXPECT_NE(console.text().find("链接无法识别，请检查并重新输入。\n"), std::string::npos);
  EXPECT_TRUE(console.text().ends_with(
      "您未选择自定义保存路径，请在获取完成后到默认路径下output文件夹寻找文件。\n" +
      std::string(default_path_note)));
}

TEST_F(ParameterDialog, SearchPicksTheBookOrIsCancelled) {
  site.set_search_results({{"测试之书", "作者", "7001", "100"}});
  // "S" opens the search as "s" does. Ctrl+C at the keyword prompt leads back to the book prompt;
  // the second search picks result 1, and the last two answers take the default encoding and save
  // location.
  console.answer("S").interrupt().answer("s").answer("测试").answer("1").answer("").answer("");
  run(mode_normal);
  EXPECT_EQ(state().book_id, "7001");
  // One unbroken excerpt, from the cancelled search to the start of the second, shows that nothing
  // else is printed between them.
  EXPECT_NE(console.text().find("S\n正在进入搜索模式...\n请输入搜索关键词（按下Ctrl+C返回）：\n"
                                "您取消了搜索，请重新输入。\n" +
                                std::string(book_prompt) + "s\n正在进入搜索模式...\n"),
            std::string::npos)
      << console.text();
}

TEST_F(ParameterDialog, CtrlCAtTheBookPromptAsksForTheStartChapter) {
  // Ctrl+C opens the start-chapter dialog. "Help" is refused because the word is case-sensitive,
  // "" and "12a" because an id needs digits and nothing else; "555" is taken. "7001" then answers
  // the book prompt, which is asked again.
  console.interrupt()
      .answer("Help")
      .answer("help")
      .answer("")
      .answer("12a")
      .answer("555")
      .answer("7001")
      .answer("")
      .answer("");
  run(mode_normal);
  EXPECT_EQ(state().start_chapter_id, "555");
  // The comparison stops before the echoed book id, so it covers just the start-chapter dialog and
  // the return to the book prompt.
  EXPECT_EQ(console.text().substr(0, console.text().find("7001\n")),
            std::string(book_prompt) + start_prompt + "Help\n无效的输入，请重新输入\n" +
                start_prompt + "help\n\n打开小说章节阅读界面，上方链接中的数字即为章节id\n" +
                "请输入您想要开始下载的章节的id\n\n" + start_prompt + "\n无效的输入，请重新输入\n" +
                start_prompt + "12a\n无效的输入，请重新输入\n" + start_prompt + "555\n" +
                book_prompt);

  // A later run in the same process keeps the start chapter.
  testing::scripted_console again;
  // No Ctrl+C this time and another mode: the 555 can only come from the first run.
  again.answer("7001").answer("").answer("");
  run(mode_chapter);
  EXPECT_EQ(state().start_chapter_id, "555");
}

TEST_F(ParameterDialog, CtrlCIsHandledOnlyAtTheBookPrompt) {
  // `answers_before` leads the dialog up to the question named by `where`, which labels a failing
  // case.
  struct interrupt_case {
    const char* where;
    int mode;
    std::vector<std::string> answers_before;  // then Ctrl+C
  };
  // "3" opens the encoding search, and an empty answer takes a question's default. In debug mode
  // the encoding is asked before the User-Agent, hence the "" ahead of those two cases.
  const interrupt_case cases[] = {
      {"start-chapter prompt", mode_normal, {}},
      {"EPUB refusal prompt", mode_epub, {}},
      {"list-file wait", mode_batch, {}},
      {"encoding question", mode_normal, {"7001"}},
      {"encoding search", mode_chapter, {"7001", "3"}},
      {"User-Agent question", mode_debug, {"7001", ""}},
      {"User-Agent prompt", mode_debug, {"7001", "", "yes"}},
      {"save-location question", mode_normal, {"7001", ""}},
  };
  testing::scratch_working_folder work;  // batch mode creates urls.txt here
  for (const interrupt_case& c : cases) {
    // A new console for each case keeps unused answers out of the next one.
    testing::scripted_console screen;
    // At the book prompt the first Ctrl+C opens the start-chapter dialog or the refusal.
    if (c.mode != mode_batch && c.answers_before.empty()) screen.interrupt();
    for (const std::string& answer : c.answers_before) screen.answer(answer);
    // The answers behind Ctrl+C are for a dialog that wrongly handled it: that dialog could run
    // on, and the case would fail for the missing exception.
    screen.interrupt().answer("7001").answer("").answer("").answer("");
    EXPECT_THROW(run(c.mode), user_interrupt) << c.where;
  }
}

TEST_F(ParameterDialog, EpubModeRefusesAStartChapterAndAsksNoEncoding) {
  // A value other than the default shows that EPUB mode leaves the encoding untouched.
  state().txt_encoding = "gb2312";
  // The refusal takes a whole line as Enter, whatever it says, and the book prompt comes back.
  console.interrupt().answer("whatever").answer("7001").answer("");
  run(mode_epub);
  EXPECT_EQ(state().start_chapter_id, "0");
  EXPECT_EQ(state().txt_encoding, "gb2312");
  // The full text has no encoding prompt between the book and the save question, and the closing
  // note names no output folder, unlike in the other modes.
  EXPECT_EQ(console.text(),
            std::string(book_prompt) +
                "epub模式不支持指定开始章节id，请按Enter继续，或按Ctrl+C退出程序...whatever\n" +
                book_prompt + "7001\n" + path_prompt + "\n" +
                "您未选择自定义保存路径，请在获取完成后到默认路径下寻找文件。\n" +
                default_path_note);
}

TEST_F(ParameterDialog, DebugModeMayTakeAnyUserAgent) {
  // "3" opens the encoding search, which uses up "utf8" and "1". "maybe" is refused, "Yes" opens
  // the User-Agent prompt, "" is the User-Agent itself, and "no" answers the save question.
  console.answer("7001")
      .answer("3")
      .answer("utf8")
      .answer("1")
      .answer("maybe")
      .answer("Yes")
      .answer("")
      .answer("no");
  run(mode_debug);
  // An empty User-Agent is a typed value: it is stored as it is and not replaced by the default.
  EXPECT_EQ(state().ua, "");
  EXPECT_EQ(state().txt_encoding, "utf-8");
  EXPECT_NE(console.text().find("你选择的编码是：utf-8\n你选择的保存编码是：utf-8\n"
                                "是否自行输入User-Agent？(yes/no)(默认:no): maybe\n"
                                "输入无效，请重新输入。\n"
                                "是否自行输入User-Agent？(yes/no)(默认:no): Yes\n"
                                "请输入自定义的User-Agent: \n\n"),
            std::string::npos)
      << console.text();

  testing::scripted_console again;
  // Declining the User-Agent question brings the default back, so a custom one does not last into
  // the next run.
  again.answer("7001").answer("").answer("").answer("");
  run(mode_debug);
  EXPECT_EQ(state().ua, std::string(default_user_agent));
}

TEST_F(ParameterDialog, BatchModeCreatesTheListFileOnlyWhenMissing) {
  testing::scratch_working_folder work;
  // A line with text ends the list-file wait just as a bare Enter does.
  console.answer("anything").answer("").answer("yes");
  run(mode_batch);
  // The dialog goes on with an empty list, so checking its content is not part of it.
  EXPECT_EQ(read_file("urls.txt"), "");
  // A batch has no single book, so the page address stays unset.
  EXPECT_EQ(state().page_url, std::nullopt);
  EXPECT_EQ(state().type_path_num, 1);
  // The save note speaks of choosing a folder here, where the single-book modes speak of a path.
  EXPECT_EQ(
      console.text(),
      std::string("请在程序同文件夹(或执行目录)下的urls.txt中，以每行一个的形式写入链接/ID\n") +
          (windows_system ? "您正在使用Windows，文件应该已自动弹出窗口\n"
                          : "您正在使用非Windows系统，请手动打开文件\n") +
          "完成后请按Enter键继续:anything\n" + encoding_prompt + "\n" +
          "你选择的保存编码是：utf-8\n" + path_prompt + "yes\n" +
          "您选择了自定义保存文件夹，请在文件检查后选择保存文件夹。\n");

  // The filled list must survive the retry, since the user is to correct it and not to type it
  // again.
  write_bytes("urls.txt", "7001\n7002\n");
  testing::scripted_console retry;
  retry.answer("").answer("2").answer("");
  // With `retry` set the instructions start with the complaint about the list and leave out the
  // note about the opened window.
  run(mode_batch, true);
  EXPECT_EQ(read_file("urls.txt"), "7001\n7002\n");
  EXPECT_TRUE(retry.text().starts_with(
      "您在urls.txt中输入的内容有误，请重新输入\n"
      "请重新在程序同文件夹(或执行目录)下的urls.txt中，以每行一个的形式写入链接/ID\n"
      "完成后请按Enter键继续:\n"));
  EXPECT_TRUE(retry.text().ends_with(
      "您未选择自定义保存路径，请在获取完成后到默认路径下output文件夹寻找文件。\n" +
      std::string(default_path_note)));
  // `boxes` lives through both runs, so a second opening would raise the count to 2.
  EXPECT_EQ(boxes.calls.size(), windows_system ? 1u : 0u);  // opened on the first run only
}

}  // namespace
}  // namespace qorel
