// The encoding search: similarity ratio, ranking and the choice dialogue.

#include "shell/encoding_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/encode.h"
#include "scripted_console.h"
#include "shell/similarity.h"

namespace qorel {
namespace {

struct ratio_case {
  const char* a;
  const char* b;
  std::size_t matches;
};

TEST(Similarity, MatchingCharactersFollowTheLongestBlockRecursively) {
  const ratio_case cases[] = {
      {"utf-8", "utf8", 4},
      {"utf_7", "utf8", 3},
      {"utf_8_sig", "utf8", 4},
      {"", "", 0},
      {"abc", "", 0},
      {"abcd", "dcba", 1},
      // The earliest "ab" of the first text takes the "ab" at the end of the second, so the "x"
      // of both stays unmatched: a longest common subsequence would count 3.
      {"abxab", "xyab", 2},
      {"中文编码", "编码中文", 2},
  };
  for (const ratio_case& c : cases) {
    EXPECT_EQ(matching_characters(code_points(c.a), code_points(c.b)), c.matches)
        << c.a << " / " << c.b;
  }
}

TEST(Similarity, ExactFractionsDecideTheThresholdAndTheOrder) {
  const similarity three_fifths{3, 10};  // 2*3/10 = 0.6
  EXPECT_TRUE(three_fifths.at_least(3, 5));
  const similarity below{5, 17};  // 10/17 < 0.6
  EXPECT_FALSE(below.at_least(3, 5));
  EXPECT_TRUE((similarity{0, 0}).at_least(3, 5));  // both empty: 1
  EXPECT_EQ((similarity{2, 6}).compare(similarity{4, 12}), 0);
  EXPECT_EQ((similarity{4, 9}).compare(similarity{3, 9}), 1);
}

TEST(Similarity, CodePointsCountCharactersNotBytes) {
  EXPECT_EQ(code_points("编码").size(), 2u);
  // A stray byte counts as one character of its own and matches nothing real.
  EXPECT_EQ(code_points("a\xFF"
                        "b")
                .size(),
            3u);
  EXPECT_EQ(matching_characters(code_points("\xFF"), code_points("\xC3\xBF")), 0u);
}

struct search_case {
  const char* query;
  std::vector<std::string_view> listed;
};

TEST(EncodingSearch, ListsTheThreeMostSimilarNames) {
  const search_case cases[] = {
      // 8/9, then 2/3, then 8/13; utf-32 and utf-16 reach exactly 0.6 but miss the cut of three.
      {"UTF8", {"utf-8", "utf_7", "utf_8_sig"}},
      // Equal ratios: descending names ("_" after "-").
      {"latin1", {"latin_1", "latin-1"}},
      // A repeated name is listed twice.
      {"iso2022_jp_2004", {"iso2022_jp_2004", "iso2022_jp_2004", "iso2022_jp_2"}},
      // Best ratio 6/11: nothing.
      {"mac", {}},
      {"", {}},
      {"gb2312", {"gb2312"}},
      {"iso8859 1", {"iso8859_16", "iso8859_16", "iso8859_15"}},
      {"cp125", {"cp1258", "cp1257", "cp1256"}},
      {"K8", {}},
  };
  for (const search_case& c : cases) {
    const std::vector<std::string_view> listed = similar_encodings(c.query);
    EXPECT_EQ(listed, c.listed) << c.query;
  }
}

TEST(EncodingSearch, TheListHas91EntriesWithTwoRepeatedNames) {
  const auto& names = offered_encodings();
  EXPECT_EQ(names.size(), 91u);
  EXPECT_EQ(names.front(), "utf-8");
  EXPECT_EQ(names[32], "iso2022_jp_2004");
  EXPECT_EQ(names[83], "iso2022_jp_2004");
  EXPECT_EQ(names[52], "iso8859_16");
  EXPECT_EQ(names[86], "iso8859_16");
  EXPECT_EQ(names.back(), "utf_8_sig");
}

TEST(EncodingSearch, DialogueRejectsBadChoicesAndSearchesAgainOnLowerR) {
  testing::scripted_console screen;
  screen.answer("mac")
      .answer("1")
      .answer("R")
      .answer("r")
      .answer("UTF8")
      .answer("0")
      .answer("4")
      .answer(" 2")
      .answer("02");
  EXPECT_EQ(get_more_encoding(), "utf_7");
  EXPECT_EQ(screen.text(),
            "请输入你想要搜索的编码：mac\n"
            "以下是与你的搜索内容相似的编码：\n"
            "请选择一个编码, 输入r以重新搜索：1\n"
            "输入无效，请重新输入。\n"
            "请选择一个编码, 输入r以重新搜索：R\n"
            "输入无效，请重新输入。\n"
            "请选择一个编码, 输入r以重新搜索：r\n"
            "<clear>\n"
            "请输入你想要搜索的编码：UTF8\n"
            "以下是与你的搜索内容相似的编码：\n"
            "1. utf-8\n"
            "2. utf_7\n"
            "3. utf_8_sig\n"
            "请选择一个编码, 输入r以重新搜索：0\n"
            "输入无效，请重新输入。\n"
            "请选择一个编码, 输入r以重新搜索：4\n"
            "输入无效，请重新输入。\n"
            "请选择一个编码, 输入r以重新搜索： 2\n"
            "输入无效，请重新输入。\n"
            "请选择一个编码, 输入r以重新搜索：02\n"
            "你选择的编码是：utf_7\n");
}

}  // namespace
}  // namespace qorel
