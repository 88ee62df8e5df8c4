#include "site/text_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qorel {
namespace {

struct text_case {
  const char* input;
  const char* expected;
};

TEST(rename, replaces_the_eight_characters_and_keeps_everything_else) {
  const text_case cases[] = {
      {"第一章 开始", "第一章 开始"},
      {"a/b:c*d?e", "a／b：c＊d？e"},
      {"\"引号\"", "“引号“"},  // a left quotation mark at both ends
      {"<x>|y", "＜x＞｜y"},
      {" 前后 . ", " 前后 . "},
#ifndef _WIN32
      {"a\\b", "a\\b"},
#endif
  };
  for (const auto& c : cases) EXPECT_EQ(rename(c.input), c.expected) << c.input;
}

TEST(rename, never_names_another_folder) {
  const text_case cases[] = {
      {"", "_"},
      {".", "_."},  // distinct stand-ins: two such books never share a file
      {"..", "_.."},
      {"../..", "..／.."},
      {"a\tb\nc\x1b[31m", "abc[31m"},
      {"x\xC2\x9By", "xy"},  // a C1 control character
      {"\x01.\x02.", "_.."},
      // A control byte between two bad bytes: repaired first, so no C1 control is formed.
      {"\xC2\x01\x85", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(rename(c.input), c.expected) << c.input;
  EXPECT_EQ(rename(std::string("a\0b", 3)), "ab");
}

#ifdef _WIN32
TEST(rename, makes_windows_names_safe) {
  const text_case cases[] = {
      {"a\\b", "a＼b"}, {"CON", "_CON"},     {"nul.txt", "_nul.txt"}, {"COM1", "_COM1"},
      {"COM0", "COM0"}, {"书名.", "书名._"}, {"书名 ", "书名 _"},
  };
  for (const auto& c : cases) EXPECT_EQ(rename(c.input), c.expected) << c.input;
}
#endif

TEST(rename, is_stable_when_applied_twice) {
  for (const char* title :
       {"a/b:c", "\"q\"", "..", "", "普通标题", "x?<>|*", "\xC2\x01\x85", "\xE4\x01\xB8\xAD"})
    EXPECT_EQ(rename(rename(title)), rename(title)) << title;
}

TEST(fix_publisher, removes_leftover_markup_on_one_line) {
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

TEST(fix_publisher, applies_the_removals_in_their_order) {
  // The line-break tag goes (step 6) before span tags are looked for (step 8), so the span tag
  // ends at its own ">"; the other way round it would end inside "<br/>".
  EXPECT_EQ(fix_publisher("<span <br/>>x"), "x");
  // A link tag ends at the first "/>", even when that belongs to a line-break tag.
  EXPECT_EQ(fix_publisher("<link a<br/>b/>c"), "b/>c");
}

TEST(asset_path, is_the_assets_folder_of_the_working_folder_without_an_installation) {
  namespace fs = std::filesystem;
#ifdef QOREL_ASSET_INSTALL_DIR
  if (fs::exists(fs::path(QOREL_ASSET_INSTALL_DIR) / "HarmonyOS_Sans_SC_Regular.ttf"))
    GTEST_SKIP() << "the assets are installed on this machine";
#endif
  auto expected = fs::current_path() / "assets" / "HarmonyOS_Sans_SC_Regular.ttf";
  EXPECT_EQ(fs::path(asset_path("HarmonyOS_Sans_SC_Regular.ttf")), expected);
  EXPECT_TRUE(fs::path(asset_path("stylesheet.css")).is_absolute());
}

}  // namespace
}  // namespace qorel
