/*
 * Turns typed answers into values that callers can branch on. Digits become a position within a
 * list, and the yes/no loop keeps reading from the console until the lowered answer fits.
 */
#include "shell/answers.h"

#include "encoding/utf8.h"
#include "platform/console.h"
#include "site/text_helpers.h"

namespace qorel {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<std::size_t> numbered_choice(std::string_view answer, std::size_t count) {
  if (!is_decimal_digits(answer)) return std::nullopt;
  // Leading zeros go before the length check, so "007" with a `count` of 9 gives 7.
  const std::size_t first = answer.find_first_not_of('0');
  if (first == std::string_view::npos) return std::nullopt;  // zero
  const std::string_view digits = answer.substr(first);
  // Long enough to overflow is certainly beyond any list the dialogues show.
  if (digits.size() > 9) return std::nullopt;
  // At most nine digits remain, and 999999999 fits even a 32-bit `unsigned long`.
  const std::size_t number = std::stoul(std::string(digits));
  if (number > count) return std::nullopt;
  return number;
}

bool ask_yes_no(std::string_view prompt) {
  for (;;) {
    const std::string answer = ascii_lower(read_line(prompt));
    if (answer.empty() || answer == "no") return false;
    if (answer == "yes") return true;
    print("输入无效，请重新输入。");
  }
}

}  // namespace qorel
