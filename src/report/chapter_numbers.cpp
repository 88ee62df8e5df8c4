#include "report/chapter_numbers.h"

#include <algorithm>
#include <set>

#include "encoding/utf8.h"

namespace qorel {
namespace {

// Far beyond any serial's chapter count; a larger "number" is no chapter's, and keeping below
// it keeps every sum of the parse from overflowing.
constexpr std::uint64_t largest_number = 100'000'000;

constexpr std::string_view chapter_mark = "第";
constexpr std::u32string_view units = U"章节節回话話";

std::optional<unsigned> digit_value(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<unsigned>(c - U'0');
  if (c >= U'０' && c <= U'９') return static_cast<unsigned>(c - U'０');
  constexpr std::u32string_view chinese = U"零一二三四五六七八九";
  if (const std::size_t at = chinese.find(c); at != std::u32string_view::npos)
    return static_cast<unsigned>(at);
  if (c == U'〇') return 0;
  if (c == U'两') return 2;
  return std::nullopt;
}

bool is_arabic(char32_t c) { return (c >= U'0' && c <= U'9') || (c >= U'０' && c <= U'９'); }

std::optional<std::uint64_t> place_value(char32_t c) {
  switch (c) {
    case U'十':
      return 10;
    case U'百':
      return 100;
    case U'千':
      return 1000;
    default:
      return std::nullopt;
  }
}

std::u32string code_points(std::string_view text) {
  std::u32string points;
  for (std::size_t i = 0; i < text.size();) {
    const utf8::step step = utf8::decode(text, i);
    points += step.valid ? step.code_point : U'\uFFFD';
    i += step.length;
  }
  return points;
}

// Arabic digits, or Chinese ones, not both.
std::optional<std::uint64_t> digits_in_order(std::u32string_view numeral) {
  std::uint64_t value = 0;
  for (char32_t c : numeral) {
    const std::optional<unsigned> digit = digit_value(c);
    if (!digit || is_arabic(c) != is_arabic(numeral.front())) return std::nullopt;
    value = value * 10 + *digit;
    if (value > largest_number) return std::nullopt;
  }
  return value;
}

// 十/百/千 multiply the digit before them (十 alone is 一十), 万 the whole group before it; 零
// only marks a skipped place.
std::optional<std::uint64_t> with_place_values(std::u32string_view numeral) {
  constexpr int no_digit = -1;
  std::uint64_t total = 0;            // the groups of ten thousand already closed
  std::uint64_t section = 0;          // below ten thousand
  int digit = no_digit;               // the digit waiting for its place
  std::uint64_t last_place = 10'000;  // places must fall: "十百" is no numeral
  for (char32_t c : numeral) {
    if (const std::optional<unsigned> d = digit_value(c)) {
      if (is_arabic(c) || digit > 0) return std::nullopt;  // "三四十"
      digit = static_cast<int>(*d);
      continue;
    }
    if (const std::optional<std::uint64_t> place = place_value(c)) {
      if (*place >= last_place || digit == 0) return std::nullopt;  // "十百", "零十"
      section += static_cast<std::uint64_t>(digit == no_digit ? 1 : digit) * *place;
      digit = no_digit;
      last_place = *place;
      continue;
    }
    if (c != U'万' || total != 0) return std::nullopt;
    section += digit == no_digit ? 0 : static_cast<std::uint64_t>(digit);
    if (section == 0) return std::nullopt;
    total = section * 10'000;
    section = 0;
    digit = no_digit;
    last_place = 10'000;
    if (total > largest_number) return std::nullopt;
  }
  const std::uint64_t value =
      total + section + (digit == no_digit ? 0 : static_cast<std::uint64_t>(digit));
  if (value > largest_number) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::uint64_t> numeral_value(std::string_view numeral) {
  const std::u32string points = code_points(numeral);
  if (points.empty()) return std::nullopt;
  const bool places = std::any_of(points.begin(), points.end(), [](char32_t c) {
    return place_value(c).has_value() || c == U'万';
  });
  return places ? with_place_values(points) : digits_in_order(points);
}

std::optional<chapter_number> title_number(std::string_view title) {
  for (std::size_t at = title.find(chapter_mark); at != std::string_view::npos;
       at = title.find(chapter_mark, at + chapter_mark.size())) {
    const std::size_t start = at + chapter_mark.size();
    std::size_t end = start;
    // The numeral runs up to the unit.
    while (end < title.size()) {
      const utf8::step step = utf8::decode(title, end);
      if (!step.valid || units.find(step.code_point) != std::u32string_view::npos) break;
      end += step.length;
      if (end - start > 40) break;  // no numeral is that long
    }
    if (end >= title.size() || end == start) continue;
    const utf8::step unit = utf8::decode(title, end);
    if (!unit.valid || units.find(unit.code_point) == std::u32string_view::npos) continue;
    if (const std::optional<std::uint64_t> value = numeral_value(title.substr(start, end - start)))
      return chapter_number{*value, std::string(title.substr(end, unit.length))};
  }
  return std::nullopt;
}

std::vector<chapter_number> missing_chapter_numbers(const std::vector<chapter_entry>& chapters,
                                                    const std::vector<std::size_t>& volume_starts) {
  const std::set<std::size_t> starts(volume_starts.begin(), volume_starts.end());
  std::vector<chapter_number> missing;
  std::optional<std::uint64_t> last;
  bool new_volume = false;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    new_volume = new_volume || starts.contains(i);
    const std::optional<chapter_number> number = title_number(chapters[i].link_text);
    if (!number) continue;
    const bool counts_again = new_volume && last && number->value <= *last;
    new_volume = false;
    if (!last || counts_again) {
      last = number->value;
      continue;
    }
    if (number->value <= *last) continue;
    // A gap wider than the whole directory is a jump in the numbering (a mistyped title, a
    // count that starts anew without a volume), not chapters the site left out.
    if (number->value - *last - 1 > chapters.size()) {
      last = number->value;
      continue;
    }
    for (std::uint64_t skipped = *last + 1; skipped < number->value; ++skipped)
      missing.push_back({skipped, number->unit});
    last = number->value;
  }
  return missing;
}

std::string missing_numbers_line(const std::vector<chapter_number>& missing, std::size_t shown) {
  if (missing.empty()) return "";
  std::string line = "目录中缺少：";
  for (std::size_t i = 0; i < missing.size() && i < shown; ++i) {
    if (i > 0) line += "、";
    line += "第" + std::to_string(missing[i].value) + missing[i].unit;
  }
  if (missing.size() > shown) line += " 等 " + std::to_string(missing.size()) + " 个";
  return line;
}

}  // namespace qorel
