#pragma once
// What a font file holds, read with HarfBuzz: the test's own reading of an embedded font.

#include <set>
#include <string>
#include <string_view>

namespace qorel::testing {

// The characters the font's character map maps to glyphs; empty when `bytes` are no font.
std::set<char32_t> font_characters(std::string_view bytes, unsigned int face_index = 0);
// The font's name record `name_id` (e.g. 0 the copyright, 13 the licence), in any language.
std::string font_name(std::string_view bytes, unsigned int name_id);

}  // namespace qorel::testing
