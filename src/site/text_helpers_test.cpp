#include "site/text_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qorel {
namespace {

struct text_case {
  const char* input;
  const char* expected;
};

// Both rule sets run on every platform; the program uses its own platform's.
struct rename_case {
  std::string input;
  std::string posix;
  std::string windows;
};

void expect_renames(const std::vector<rename_case>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(rename(c.input, file_name_rules::posix), c.posix) << c.input;
    EXPECT_EQ(rename(c.input, file_name_rules::windows), c.windows) << c.input;
  }
}

TEST(Rename, ReplacesTheEightCharactersAndKeepsEverythingElse) {
  expect_renames({
      {"第一章 开始", "第一章 开始", "第一章 开始"},
      {"a/b:c*d?e", "a／b：c＊d？e", "a／b：c＊d？e"},
      {"\"引号\"", "“引号“", "“引号“"},  // a left quotation mark at both ends
      {"<x>|y", "＜x＞｜y", "＜x＞｜y"},
      {" 前后 . ", " 前后 . ", " 前后 . _"},
      {"a\\b", "a\\b", "a＼b"},
  });
}

TEST(Rename, NeverNamesAnotherFolder) {
  expect_renames({
      {"", "_", "_"},
      {".", "_.", "_._"},  // distinct stand-ins: two such books never share a file
      {"..", "_..", "_.._"},
      {"../..", "..／..", "..／.._"},
      {"..\\..", "..\\..", "..＼.._"},
      {"a\tb\nc\x1b[31m", "abc[31m", "abc[31m"},
      {"x\xC2\x9By", "xy", "xy"},  // a C1 control character
      {"\x01.\x02.", "_..", "_.._"},
      {std::string("a\0b", 3), "ab", "ab"},
      // A control byte between two bad bytes: repaired first, so no C1 control is formed.
      {"\xC2\x01\x85", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  });
}

TEST(Rename, MakesWindowsDeviceNamesAndTrailingDotsSafe) {
  expect_renames({
      {"CON", "CON", "_CON"},
      {"nul.txt", "nul.txt", "_nul.txt"},
      {"COM1", "COM1", "_COM1"},
      {"lpt9 .txt", "lpt9 .txt", "_lpt9 .txt"},
      {"COM0", "COM0", "COM0"},
      {"CONSOLE", "CONSOLE", "CONSOLE"},
      {"书名.", "书名.", "书名._"},
      {"书名 ", "书名 ", "书名 _"},
  });
}

TEST(Rename, IsStableWhenAppliedTwice) {
  for (auto rules : {file_name_rules::posix, file_name_rules::windows})
    for (const char* title : {"a/b:c", "\"q\"", "..", "", "普通标题", "x?<>|*", "CON.", "a\\b ",
                              "\xC2\x01\x85", "\xE4\x01\xB8\xAD"})
      EXPECT_EQ(rename(rename(title, rules), rules), rename(title, rules)) << title;
}

TEST(FixPublisher, RemovesLeftoverMarkupOnOneLine) {
  const text_case cases[] = {
      {"没有标记的文字\n第二行", "没有标记的文字\n第二行"},
      {"<p class=\"x\">段落", "段落"},
      {"<p>段落", "<p>段落"},
      {"a<br/>b<br />c<BR/>d", "ab<br />c<BR/>d"},
      {"<span class=\"s\">t", "t"},
      {"<span>t", "<span>t"},                              // needs a blank after the name
      {"<span class=\"s\"\n>t", "<span class=\"s\"\n>t"},  // its end is on the next line
      {"<!--?xml version=\"1.0\"?-->x", "x"},
      {"<link rel=\"a\" />x<meta charset=\"u\"/>y", "xy"},
      {"<!DOCTYPE html PUBLIC \"-\">x<html lang=\"zh\">y<h1 class=\"t\">z", "xyz"},
      {"<p class=\"a\">1<p class=\"b\">2", "12"},  // as few characters as possible
      {"<h1 a>x\n<h1 b>y", "x\ny"},
      {"\xFF<br/>\xFE", "\xFF\xFE"},  // bytes that are not UTF-8 do no harm
  };
  for (const auto& c : cases) EXPECT_EQ(fix_publisher(c.input), c.expected) << c.input;
}

TEST(FixPublisher, AppliesTheRemovalsInTheirOrder) {
  // The line-break tag goes (step 6) before span tags are looked for (step 8), so the span tag
  // ends at its own ">"; the other way round it would end inside "<br/>".
  EXPECT_EQ(fix_publisher("<span <br/>>x"), "x");
  // A link tag ends at the first "/>", even when that belongs to a line-break tag.
  EXPECT_EQ(fix_publisher("<link a<br/>b/>c"), "b/>c");
}

TEST(AssetPath, IsTheAssetsFolderOfTheWorkingFolderWithoutAnInstallation) {
  namespace fs = std::filesystem;
#ifdef QOREL_ASSET_INSTALL_DIR
  if (fs::exists(fs::path(QOREL_ASSET_INSTALL_DIR) / "stylesheet.css"))
    GTEST_SKIP() << "the assets are installed on this machine";
#endif
  auto expected = fs::current_path() / "assets" / "page_styles.css";
  EXPECT_EQ(fs::path(asset_path("page_styles.css")), expected);
  EXPECT_TRUE(fs::path(asset_path("stylesheet.css")).is_absolute());
}

}  // namespace
}  // namespace qorel
