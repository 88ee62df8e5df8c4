#pragma once
// UTF-8: reading a code point, writing one, and their lengths in bytes.
//
// The rule for bad bytes: a byte that starts no valid sequence (a continuation or unused lead
// byte, a lead byte without its continuation bytes or cut off by the end of the text, an overlong
// form, a surrogate, a value beyond U+10FFFF) is read as one invalid step of one byte. The
// caller says what stands for it: the replacement character, nothing, or an error.

#include <cstddef>
#include <string>
#include <string_view>

namespace qorel::utf8 {

// One step of reading: the code point and the bytes it took; `valid` false for a bad byte, with
// `length` 1 and `code_point` the byte itself.
struct step {
  char32_t code_point;
  std::size_t length;
  bool valid;
};

inline constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// The step at text[i]; i < text.size().
inline step decode(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length;
  char32_t cp;
  char32_t smallest;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1Fu, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0Fu, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07u, smallest = 0x10000;
  } else {
    return {lead, 1, false};
  }
  if (text.size() - i < length) return {lead, 1, false};
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return {lead, 1, false};
    cp = (cp << 6) | (next & 0x3Fu);
  }
  if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {lead, 1, false};
  return {cp, length, true};
}

// The bytes UTF-8 takes for `cp` (a Unicode scalar value).
inline std::size_t sequence_length(char32_t cp) {
  return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// Appends `cp` (a Unicode scalar value) in UTF-8.
inline void encode(char32_t cp, std::string& out) {
  switch (sequence_length(cp)) {
    case 1:
      out += static_cast<char>(cp);
      return;
    case 2:
      out += static_cast<char>(0xC0 | (cp >> 6));
      break;
    case 3:
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      break;
    default:
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      break;
  }
  out += static_cast<char>(0x80 | (cp & 0x3F));
}

// The largest step boundary of `text` not beyond `size`: `size` itself, or the start of the
// sequence that byte `size` lies inside. For cutting a text to at most `size` bytes without
// cutting a character.
inline std::size_t boundary_at_most(std::string_view text, std::size_t size) {
  if (size >= text.size()) return text.size();
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const std::size_t start = size - back;
    if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80)
      return decode(text, start).length > back ? start : size;
  }
  return size;
}

// Calls f(step) for each step of `text`, bad bytes included.
template <typename F>
void for_each_step(std::string_view text, F f) {
  for (std::size_t i = 0; i < text.size();) {
    const step s = decode(text, i);
    f(s, i);
    i += s.length;
  }
}

// Appends `text` with each bad byte replaced by `replacement` (empty: left out).
void append_sanitized(std::string_view text, std::string_view replacement, std::string& out);

// `text` with each bad byte replaced by the replacement character.
std::string sanitize(std::string_view text);

// The code points of `text`; bad bytes are left out.
std::u32string code_points(std::string_view text);

// True when every byte of `text` belongs to a valid sequence.
bool is_valid(std::string_view text);

}  // namespace qorel::utf8

namespace qorel {

// A non-empty text of the ASCII digits 0-9 only: a book or chapter id, a typed number.
bool is_decimal_digits(std::string_view text);

}  // namespace qorel
