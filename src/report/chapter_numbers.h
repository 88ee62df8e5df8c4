#pragma once
// The numbers in chapter titles ("第12章", "第一百零三章", "第3节"), and those the site's
// directory skips: a reader of a serial wants to know that 第7章 is not there before reading on.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "site/book_page.h"

namespace qorel {

// A chapter's number as its title writes it: the value and the unit character after it
// ("章", "节", ...), so that a missing number is named as the directory names its neighbours.
struct chapter_number {
  std::uint64_t value = 0;
  std::string unit;
};

// The value of `numeral`: Arabic digits (ASCII or full-width), or a Chinese numeral with
// 零/〇, 一 to 九, 两, 十, 百, 千 and 万 ("十一" 11, "二十" 20, "一百零三" 103, "两百" 200), or a
// run of Chinese digits read digit by digit ("一〇三" 103). Nothing for text that is no numeral
// or a value too large to be a chapter's.
std::optional<std::uint64_t> numeral_value(std::string_view numeral);

// The number of the first "第{numeral}{unit}" in `title`, the unit one of 章, 节, 節, 回, 话,
// 話; nothing when the title holds none.
std::optional<chapter_number> title_number(std::string_view title);

// The numbers the directory skips: between two numbered titles that follow each other in one
// run of numbering, the numbers in between. A run begins again at a volume (an index of
// `volume_starts` into `chapters`) whose first number is not above the last one before it, so a
// volume that counts from 1 again skips nothing; inside a run, a number not above the last one
// (a repeated or misplaced title) adds nothing, and neither does a gap wider than the whole
// directory (a jump in the numbering, not chapters left out). Titles without number are passed
// over. In the order of the directory.
std::vector<chapter_number> missing_chapter_numbers(const std::vector<chapter_entry>& chapters,
                                                    const std::vector<std::size_t>& volume_starts);

// "目录中缺少：第3章、第7章", at most `shown` numbers, then "等 {K} 个" for K missing in all;
// empty when none is missing.
std::string missing_numbers_line(const std::vector<chapter_number>& missing,
                                 std::size_t shown = 20);

}  // namespace qorel
