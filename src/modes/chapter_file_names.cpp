#include "modes/chapter_file_names.h"

#include <string>
#include <unordered_set>

#include "encoding/utf8.h"
#include "platform/files.h"
#include "site/text_helpers.h"

namespace qorel {
namespace {

// A run of upper-case letters whose lower-case forms lie `offset` further on, or, when
// `alternating`, one in which upper and lower case take turns from an upper-case `first`.
struct case_range {
  char32_t first;
  char32_t last;
  int offset;
  bool alternating;
};

constexpr case_range case_ranges[] = {
    {0x0041, 0x005A, 32, false},               // A-Z
    {0x00C0, 0x00D6, 32, false},               // À-Ö
    {0x00D8, 0x00DE, 32, false},               // Ø-Þ
    {0x0100, 0x012F, 1, true},                 // Ā ā … Į į
    {0x0132, 0x0137, 1, true},                 // Ĳ ĳ … Ķ ķ
    {0x0139, 0x0148, 1, true},                 // Ĺ ĺ … Ň ň
    {0x014A, 0x0177, 1, true},                 // Ŋ ŋ … Ŷ ŷ
    {0x0178, 0x0178, 0x00FF - 0x0178, false},  // Ÿ ÿ
    {0x0179, 0x017E, 1, true},                 // Ź ź … Ž ž
    {0x01CD, 0x01DC, 1, true},                 // Ǎ ǎ … Ǜ ǜ, the pinyin vowels with tone marks
    {0x0391, 0x03A1, 32, false},               // Α-Ρ
    {0x03A3, 0x03AB, 32, false},               // Σ-Ϋ
    {0x0400, 0x040F, 80, false},               // Ѐ-Џ
    {0x0410, 0x042F, 32, false},               // А-Я
    {0x2160, 0x216F, 16, false},               // Ⅰ-Ⅿ
    {0x24B6, 0x24CF, 26, false},               // Ⓐ-Ⓩ
    {0xFF21, 0xFF3A, 32, false},               // Ａ-Ｚ
};

constexpr char32_t final_sigma = 0x03C2;  // ς, the same letter as σ
constexpr char32_t small_sigma = 0x03C3;

char32_t lower_case(char32_t cp) {
  if (cp == final_sigma) return small_sigma;
  for (const case_range& range : case_ranges) {
    if (cp < range.first || cp > range.last) continue;
    if (range.alternating && (cp - range.first) % 2 != 0) return cp;
    return static_cast<char32_t>(static_cast<int>(cp) + range.offset);
  }
  return cp;
}

}  // namespace

std::string file_name_key(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  utf8::for_each_step(name, [&](const utf8::step& step, std::size_t at) {
    if (step.valid)
      utf8::encode(lower_case(step.code_point), key);
    else
      key.append(name.substr(at, step.length));
  });
  return key;
}

std::vector<std::string> chapter_file_names(const std::vector<chapter_entry>& directory,
                                            std::string_view preamble_name) {
  constexpr std::string_view extension = ".txt";
  std::unordered_set<std::string> taken{file_name_key(preamble_name)};
  std::vector<std::string> names;
  names.reserve(directory.size());
  for (const chapter_entry& entry : directory) {
    // The title the fetch gives the chapter; the count goes with the extension, so that a title
    // cut to fit keeps it whole.
    const std::string title = rename(entry.link_text);
    std::string name = fit_file_name(title, extension);
    for (int count = 2; !taken.insert(file_name_key(name)).second; ++count)
      name = fit_file_name(title, " (" + std::to_string(count) + ")" + std::string(extension));
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace qorel
