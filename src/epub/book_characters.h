#pragma once
// The characters a book shows, gathered from its pages and titles, so that the font it embeds
// can hold exactly those.

#include <cstdint>
#include <string_view>
#include <vector>

namespace qorel {

struct book_characters {
  // One bit per code point of Unicode.
  std::vector<std::uint64_t> bits = std::vector<std::uint64_t>((0x10FFFF >> 6) + 1);

  // Every character of `text` (UTF-8; bad bytes are skipped).
  void add_text(std::string_view text);
  // The characters an XHTML document shows: its character data (entities and character
  // references decoded, CDATA sections included) and the values of the attributes readers
  // show as text (`alt`, `title`). Tags, comments, processing instructions and the doctype
  // are markup, not text.
  void add_xhtml(std::string_view document);
  void add(char32_t code_point);
  bool contains(char32_t code_point) const;
  // In ascending order.
  std::vector<char32_t> code_points() const;
};

}  // namespace qorel
