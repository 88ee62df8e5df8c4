#include "report/chapter_numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorel {
namespace {

TEST(NumeralValue, ReadsArabicAndChineseNumerals) {
  const struct {
    const char* numeral;
    std::optional<std::uint64_t> value;
  } rows[] = {
      {"12", 12},
      {"０７", 7},
      {"一", 1},
      {"十", 10},
      {"十一", 11},
      {"二十", 20},
      {"二十五", 25},
      {"一百", 100},
      {"一百零三", 103},
      {"一百一十", 110},
      {"两百", 200},
      {"两千零五", 2005},
      {"三千四百五十六", 3456},
      {"一万零一", 10001},
      {"十二万三千", 123000},
      {"零", 0},
      {"一〇三", 103},
      {"二零二四", 2024},
      // No numerals: a chapter title may hold "第" before any word.
      {"", std::nullopt},
      {"次", std::nullopt},
      {"1二", std::nullopt},
      {"三四十", std::nullopt},
      {"十百", std::nullopt},
      {"零十", std::nullopt},
      {"一万万", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(numeral_value(row.numeral), row.value) << row.numeral;
}

TEST(TitleNumber, FindsTheFirstNumberedUnitOfATitle) {
  const struct {
    const char* title;
    std::optional<std::uint64_t> value;
    const char* unit;
  } rows[] = {
      {"第12章 启程", 12, "章"},      {"第一百零三章 归来", 103, "章"}, {"第3节", 3, "节"},
      {"第二卷 第5章 夜行", 5, "章"}, {"第一次见面", std::nullopt, ""}, {"序章", std::nullopt, ""},
      {"第章", std::nullopt, ""},     {"尾声 第", std::nullopt, ""},
  };
  for (const auto& row : rows) {
    const std::optional<chapter_number> number = title_number(row.title);
    ASSERT_EQ(number.has_value(), row.value.has_value()) << row.title;
    if (!number) continue;
    EXPECT_EQ(number->value, *row.value) << row.title;
    EXPECT_EQ(number->unit, row.unit) << row.title;
  }
}

std::vector<chapter_entry> entries(const std::vector<std::string>& titles) {
  std::vector<chapter_entry> list;
  list.reserve(titles.size());
  for (const std::string& title : titles) list.push_back({title, "/reader/1"});
  return list;
}

std::string missing_in(const std::vector<std::string>& titles,
                       const std::vector<std::size_t>& volume_starts = {}) {
  return missing_numbers_line(missing_chapter_numbers(entries(titles), volume_starts));
}

TEST(MissingChapterNumbers, NamesTheNumbersBetweenNeighboursPerRunOfNumbering) {
  EXPECT_EQ(missing_in({"第1章", "第2章", "第4章", "第5章", "第8章"}),
            "目录中缺少：第3章、第6章、第7章");
  EXPECT_EQ(missing_in({"第九章", "第十章", "第十二章"}), "目录中缺少：第11章");
  EXPECT_EQ(missing_in({"第1节", "第3节"}), "目录中缺少：第2节");
  // Unnumbered titles between them change nothing.
  EXPECT_EQ(missing_in({"序章", "第1章", "番外", "第3章", "后记"}), "目录中缺少：第2章");
  // None missing, or no numbers at all.
  EXPECT_EQ(missing_in({"第1章", "第2章", "第3章"}), "");
  EXPECT_EQ(missing_in({"楔子", "正文", "尾声"}), "");
  // A repeated or misplaced title adds nothing.
  EXPECT_EQ(missing_in({"第1章", "第2章", "第2章", "第1章", "第3章"}), "");
}

TEST(MissingChapterNumbers, AVolumeMayCountFromOneAgainOrGoOn) {
  // Volume two counts again: nothing missing at the turn, but inside it.
  EXPECT_EQ(missing_in({"第1章", "第2章", "第3章", "第1章", "第3章"}, {0, 3}), "目录中缺少：第2章");
  // Volume two goes on from volume one: a number skipped at the turn is missing.
  EXPECT_EQ(missing_in({"第1章", "第2章", "第4章", "第5章"}, {0, 2}), "目录中缺少：第3章");
  // Without volumes, falling back to 1 is a misplaced title, not a new count.
  EXPECT_EQ(missing_in({"第1章", "第2章", "第1章", "第3章"}), "");
}

TEST(MissingChapterNumbers, AJumpWiderThanTheDirectoryIsNoGap) {
  EXPECT_EQ(missing_in({"第1章", "第2章", "第1000章", "第1001章", "第1003章"}),
            "目录中缺少：第1002章");
}

TEST(MissingChapterNumbers, ALongListIsCutShortWithItsCount) {
  std::vector<chapter_number> missing;
  for (std::uint64_t n = 1; n <= 25; ++n) missing.push_back({n, "章"});
  const std::string line = missing_numbers_line(missing, 3);
  EXPECT_EQ(line, "目录中缺少：第1章、第2章、第3章 等 25 个");
}

}  // namespace
}  // namespace qorel
