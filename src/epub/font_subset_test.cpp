#include "epub/font_subset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "encoding/utf8.h"
#include "epub_test_support.h"
#include "font_contents.h"
#include "modes/book_font.h"
#include "scratch_folder.h"

namespace qorel {
namespace {

using testing::font_characters;

std::set<char32_t> code_points_of(std::string_view text) {
  std::set<char32_t> all;
  for (std::size_t at = 0; at < text.size();) {
    const utf8::step step = utf8::decode(text, at);
    all.insert(step.code_point);
    at += step.length;
  }
  return all;
}

// The dialogue's punctuation that the old font lacked, letters, digits and the characters of a
// chapter: the subset holds exactly these, read back from its own character map.
TEST(FontSubset, HoldsExactlyTheCharactersAskedFor) {
  const font_face face(book_font_source(), book_font_face_name);
  const std::string text = "“走吧，”他说‘是’…——·①第１章 Chapter 12　雾港来信";
  book_characters characters;
  characters.add_text(text);
  const std::string subset = face.subset(characters);

  EXPECT_EQ(font_characters(subset), code_points_of(text));
  EXPECT_LT(subset.size(), 100'000u);
  EXPECT_TRUE(subset.starts_with("OTTO")) << "an OpenType font with the face's CFF outlines";
  // The licence's copyright notice and licence travel with every copy.
  EXPECT_NE(testing::font_name(subset, 0).find("Adobe"), std::string::npos)
      << testing::font_name(subset, 0);
  EXPECT_NE(testing::font_name(subset, 13).find("SIL Open Font License"), std::string::npos)
      << testing::font_name(subset, 13);
  EXPECT_EQ(testing::font_name(subset, 6), book_font_face_name);
  // The same characters make the same bytes: a book written twice is the same book.
  EXPECT_TRUE(face.subset(characters) == subset);
  // A font file whose words add up as OpenType asks (its head's adjustment is the subset's own).
  std::uint32_t sum = 0;
  for (std::size_t at = 0; at + 4 <= subset.size(); at += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k)
      word = (word << 8) | static_cast<unsigned char>(subset[at + k]);
    sum += word;
  }
  ASSERT_EQ(subset.size() % 4, 0u);
  EXPECT_EQ(sum, 0xB1B0AFBAU);
}

// Characters the face has no glyph for are left out; nothing else comes in.
TEST(FontSubset, CharactersTheFaceLacksAreLeftOut) {
  const font_face face(book_font_source(), book_font_face_name);
  book_characters characters;
  characters.add_text("字\n\t");
  characters.add(0xE000);  // private use
  EXPECT_EQ(font_characters(face.subset(characters)), (std::set<char32_t>{U'字'}));
}

TEST(FontSubset, AFileThatIsNoFontOrLacksTheFaceIsAFontError) {
  testing::scratch_folder folder;
  testing::write_file(folder.file("not-a-font.otf"), "no font here");
  EXPECT_THROW(font_face(folder.file("not-a-font.otf"), book_font_face_name), font_error);
  EXPECT_THROW(font_face(folder.file("missing.otf"), book_font_face_name), font_error);
#ifndef _WIN32
  // The system's collection holds other faces, but none of this name.
  EXPECT_THROW(font_face(book_font_source(), "NoSuchFace-Regular"), font_error);
#endif
}

}  // namespace
}  // namespace qorel
