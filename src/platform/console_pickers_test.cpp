// The pickers' console stand-in: every answer is checked before it is returned, so a download
// asks again instead of fetching a book it cannot save.

#include "platform/console_pickers.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/console.h"
#include "platform/files.h"
#include "scratch_folder.h"
#include "scripted_console.h"

namespace qorel {
namespace {

class console_pickers : public ::testing::Test {
 protected:
  console_pickers() : work(working_folder_.path()) {
    fs::create_directories(work / to_path("我的书"));
    std::ofstream(work / "plain.txt") << "x";
  }

  testing::scratch_working_folder working_folder_;
  fs::path work;
  testing::scripted_console console;
};

TEST_F(console_pickers, SaveFileAnswersNameTheBookFileOrAreRefused) {
  struct case_row {
    std::vector<std::string> answers;       // typed in turn
    std::optional<std::string> expected;    // the path returned; nothing for a cancel
    std::vector<std::string> refused_with;  // the red lines, one per refused answer
  };
  const std::vector<case_row> rows = {
      {{"我的书"}, "我的书/书名.txt", {}},
      {{"我的书/"}, "我的书/书名.txt", {}},
      {{"我的书/别名"}, "我的书/别名.txt", {}},
      {{"我的书/别名.txt"}, "我的书/别名.txt", {}},
      {{"别名"}, "别名.txt", {}},
      {{""}, std::nullopt, {}},
      {{"没有的文件夹/书.txt", "我的书"}, "我的书/书名.txt", {"文件夹不存在：没有的文件夹"}},
      {{"没有的文件夹/", ""}, std::nullopt, {"文件夹不存在：没有的文件夹"}},
      {{"plain.txt/书.txt", "别名"}, "别名.txt", {"文件夹不存在：plain.txt"}},
  };
  for (const case_row& row : rows) {
    testing::scripted_console typed;
    for (const std::string& answer : row.answers) typed.answer(answer);
    const std::optional<std::string> chosen = ask_save_file_at_console(".txt", "书名");
    const std::string context = row.answers.front();
    // Compared as paths: Windows joins a folder and a name with a backslash.
    ASSERT_EQ(chosen.has_value(), row.expected.has_value()) << context;
    if (chosen) EXPECT_EQ(to_path(*chosen), to_path(*row.expected)) << context;
    EXPECT_EQ(typed.answers_left(), 0u) << context;
    std::size_t red_lines = 0;
    for (const std::string& refusal : row.refused_with) {
      EXPECT_NE(typed.raw().find(std::string(sgr_start(colour::red)) + refusal), std::string::npos)
          << context << "\n"
          << typed.text();
      ++red_lines;
    }
    EXPECT_EQ(testing::occurrences(typed.raw(), sgr_start(colour::red)), red_lines) << context;
  }
}

TEST_F(console_pickers, FolderAnswersMustNameAnExistingFolder) {
  console.answer("没有的文件夹").answer("plain.txt").answer("我的书");
  EXPECT_EQ(ask_folder_at_console(), "我的书");
  EXPECT_NE(console.text().find("文件夹不存在：没有的文件夹，请重新输入。"), std::string::npos);
  EXPECT_NE(console.text().find("文件夹不存在：plain.txt，请重新输入。"), std::string::npos);

  testing::scripted_console cancelled;
  cancelled.answer("");
  EXPECT_EQ(ask_folder_at_console(), std::nullopt);
}

TEST_F(console_pickers, TheWriteCheckLeavesNoFileBehind) {
  console.answer("我的书/");
  ASSERT_TRUE(ask_save_file_at_console(".epub", "书名"));
  EXPECT_TRUE(fs::is_empty(work / to_path("我的书")));
}

}  // namespace
}  // namespace qorel
