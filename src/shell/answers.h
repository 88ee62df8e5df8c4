#pragma once
// Reading the answers typed at the dialogues' prompts: yes/no questions, numbered choices.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qorel {

// `text` with the ASCII capitals lowered. Only ASCII answers ("yes", "no", "s") are compared
// after lower-casing, and no other character lowers to one of them.
std::string ascii_lower(std::string_view text);

// The position 1..`count` that `answer` names, or nothing for any other answer (0, a number
// beyond `count`, blanks, signs, other characters).
std::optional<std::size_t> numbered_choice(std::string_view answer, std::size_t count);

// Asks `prompt` until the answer, lower-cased, is "yes" or "no"; an empty answer is "no".
// Other answers print "输入无效，请重新输入。" and ask again.
bool ask_yes_no(std::string_view prompt);

}  // namespace qorel
