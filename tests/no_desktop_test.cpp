// The platform's own dialogs where no window can reach anyone (a service, an SSH session, Wine
// or Linux without a display): the pickers ask at the console, the message boxes fail, and the
// save-location dialogue that waits on a picker ends on Ctrl+C and at the end of input.
// On a desktop these tests skip: the native dialogs would open.

#include <gtest/gtest.h>

#include <functional>

#include "modes/save_path.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "scratch_folder.h"
#include "scripted_console.h"

namespace qorel {
namespace {

class NoDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (dialogs().opens_window()) GTEST_SKIP() << "a desktop is present: the dialogs would open";
    fs::create_directories(work / to_path("书架"));
  }

  testing::scratch_working_folder working_folder_;
  fs::path work = working_folder_.path();
  testing::scripted_console console;
};

TEST_F(NoDesktop, EveryPickerAsksAtTheConsoleAndAnEmptyAnswerCancels) {
  struct picker_row {
    const char* name;
    std::function<std::optional<std::string>()> pick;
    const char* prompt;
    fs::path chosen;  // for the answer "书架"; to_path: a narrow literal is not UTF-8 on Windows
  };
  const std::vector<picker_row> rows = {
      {"folder", [] { return dialogs().pick_folder(); }, "请输入保存文件夹的路径", to_path("书架")},
      {"text book", [] { return dialogs().pick_save_file(".txt", "书名"); }, "请输入保存文件的路径",
       to_path("书架/书名.txt")},
      {"EPUB book", [] { return dialogs().pick_save_file(".epub", "书名"); },
       "请输入保存文件的路径", to_path("书架/书名.epub")},
  };
  for (const picker_row& row : rows) {
    testing::scripted_console typed;
    typed.answer("书架").answer("");
    const std::optional<std::string> first = row.pick();
    ASSERT_TRUE(first.has_value()) << row.name;
    EXPECT_EQ(to_path(*first), row.chosen) << row.name;
    EXPECT_EQ(row.pick(), std::nullopt) << row.name;
    EXPECT_EQ(testing::occurrences(typed.text(), row.prompt), 2u) << row.name << typed.text();
  }
}

TEST_F(NoDesktop, MessageBoxesFailInsteadOfAnsweringCancel) {
  EXPECT_THROW(dialogs().confirm_box("标题", "确定吗？"), dialog_unavailable);
  EXPECT_THROW(dialogs().info_box("标题", "消息"), dialog_unavailable);
}

TEST_F(NoDesktop, TheSaveLocationQuestionEndsOnCtrlCAndAtTheEndOfInput) {
  const fs::path config = work / "config.json";
  const auto ask_folder = [&] {
    return get_save_path({"batch", save_kind::folder, ""}, 1, "书名", config);
  };
  console.answer("");  // a cancelled pick, then the input ends
  EXPECT_THROW(ask_folder(), input_ended);
  EXPECT_EQ(testing::occurrences(console.text(), "您没有选择保存文件夹，请重新选择！"), 1u);
  EXPECT_EQ(testing::occurrences(console.text(), "当前无法弹出窗口，请在此输入保存文件夹。"), 1u);

  console.answer("").interrupt();
  EXPECT_THROW(ask_folder(), user_interrupt);

  // A typed folder is taken as the absolute path it names from the working folder.
  console.answer("书架").answer("n");
  EXPECT_EQ(ask_folder(), fs::absolute(to_path("书架")));
}

}  // namespace
}  // namespace qorel
