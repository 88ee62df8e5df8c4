#include "encoding/utf8.h"

#include <gtest/gtest.h>

#include "encoding/lines.h"

namespace qorel {
namespace {

// Bad input must report length 1 and the lead byte itself, even if more bytes were examined. The
// last literal is split in pieces because the hex escape would otherwise take in the 'A' as
// another digit.
TEST(Utf8Decode, ReadsValidSequencesAndTakesEachBadByteAlone) {
  const struct {
    std::string_view bytes;
    std::size_t length;
    char32_t code_point;
    bool valid;
  } cases[] = {
      {"A", 1, U'A', true},
      {"\xC3\xA9", 2, U'\u00E9', true},
      {"\xE6\x96\x87", 3, U'\u6587', true},
      {"\xF0\x9F\x98\x80", 4, U'\U0001F600', true},
      {"\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF', true},
      {"\x80", 1, 0x80, false},                  // a continuation byte
      {"\xC0\xAF", 1, 0xC0, false},              // overlong
      {"\xE0\x80\xAF", 1, 0xE0, false},          // overlong
      {"\xED\xA0\x80", 1, 0xED, false},          // a surrogate
      {"\xF4\x90\x80\x80", 1, 0xF4, false},      // beyond U+10FFFF
      {"\xF8\x88\x80\x80\x80", 1, 0xF8, false},  // no lead byte
      {"\xE6\x96", 1, 0xE6, false},              // cut off by the end
      {"\xE6"
       "A"
       "\x87",
       1, 0xE6, false},  // a missing continuation byte
  };
  for (const auto& c : cases) {
    const utf8::step step = utf8::decode(c.bytes, 0);
    EXPECT_EQ(step.code_point, c.code_point) << c.bytes;
    EXPECT_EQ(step.length, c.length) << c.bytes;
    EXPECT_EQ(step.valid, c.valid) << c.bytes;
  }
}

TEST(Utf8Encode, WritesWhatDecodeReadsInTheStatedLength) {
  // The values sit on both sides of each change in length: 7F and 80, 7FF and 800, FFFF and 10000,
  // with the lowest and highest code points at the ends.
  for (const char32_t cp : {U'\0', U'A', U'\u007F', U'\u0080', U'\u07FF', U'\u0800', U'\u6587',
                            U'\uFFFF', U'\U00010000', U'\U0010FFFF'}) {
    std::string bytes;
    utf8::encode(cp, bytes);
    EXPECT_EQ(bytes.size(), utf8::sequence_length(cp)) << static_cast<unsigned>(cp);
    const utf8::step step = utf8::decode(bytes, 0);
    EXPECT_TRUE(step.valid);
    EXPECT_EQ(step.code_point, cp);
    EXPECT_EQ(step.length, bytes.size());
  }
}

TEST(Utf8Sanitize, ReplacesOrDropsEachBadByte) {
  // FF, E6 and the stray 96 are each bad, so three replacement characters appear before 'z'; the
  // complete sequence after it is kept.
  EXPECT_EQ(utf8::sanitize("a\xFF\xE6\x96z\xE6\x96\x87"),
            "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz\xE6\x96\x87");
  std::string kept;
  utf8::append_sanitized("a\xFF\xE6\x96z", "", kept);
  EXPECT_EQ(kept, "az");
  // Only FF is dropped: reading resumes at the very next byte, so the sequence behind it still
  // decodes.
  EXPECT_EQ(utf8::code_points("a\xFF\xE6\x96\x87"), U"a\u6587");
}

// Whole texts are judged at once, many bytes at a time; the verdict is the one of reading the
// text step by step, for each kind of sequence, alone and deep in a long text.
TEST(Utf8Validity, AWholeTextIsValidExactlyWhenEachOfItsStepsIs) {
  const std::string cases[] = {
      "",
      "plain",
      "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
      "\xE6\x96\x87\xF0\x9F\x98\x80",
      "\xC0\x80",          // an overlong NUL
      "\xC1\xBF",          // an overlong two-byte form
      "\xE0\x9F\xBF",      // an overlong three-byte form
      "\xF0\x8F\xBF\xBF",  // an overlong four-byte form
      "\xED\xA0\x80",      // a surrogate
      "\xED\x9F\xBF",      // the last character before the surrogates
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\xF5\x80\x80\x80",
      "\xE6\x96",  // cut off
      "\x80",
      "\xFF",
      std::string(1, '\0'),
  };
  const auto stepwise_valid = [](std::string_view text) {
    bool valid = true;
    utf8::for_each_step(text, [&](const utf8::step& s, std::size_t) { valid = valid && s.valid; });
    return valid;
  };
  for (const std::string& bytes : cases) {
    for (const std::string& text :
         {bytes, std::string(70, 'a') + bytes, std::string(130, 'a') + bytes + "tail"}) {
      const bool valid = stepwise_valid(text);
      EXPECT_EQ(utf8::is_valid(text), valid) << text.size();
      if (valid) EXPECT_EQ(utf8::sanitize(text), text);
      if (!valid) EXPECT_NE(utf8::sanitize(text), text);
    }
  }
}

TEST(Utf8BoundaryAtMost, NeverCutsACharacter) {
  // "a文😀" : a at 0, 文 at 1-3, 😀 at 4-7.
  const std::string_view text = "a\xE6\x96\x87\xF0\x9F\x98\x80";
  const struct {
    std::size_t size;
    std::size_t boundary;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 4}, {5, 4}, {7, 4}, {8, 8}, {20, 8}};
  for (const auto& c : cases) EXPECT_EQ(utf8::boundary_at_most(text, c.size), c.boundary) << c.size;
  // A bad byte is a step of its own: a stray continuation byte is cut after, a cut-off lead byte
  // before its continuation.
  EXPECT_EQ(utf8::boundary_at_most("a\x80\x80\x62", 2), 2u);
  EXPECT_EQ(utf8::boundary_at_most("\xE6\x96z", 1), 1u);
}

// The cases separate an empty line between two breaks, which is kept, from the end after a final
// break, which adds none. In "a\n\r\nb", LF and CR LF are two breaks with one empty line between
// them.
TEST(SplitLines, SplitsAtEachKindOfLineBreak) {
  const struct {
    std::string_view text;
    std::vector<std::string_view> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\n\nb\n\n", {"a", "", "b", ""}},
      {"\r\n", {""}},
      {"a\n\r\nb", {"a", "", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_lines(c.text), c.lines) << c.text;
}

}  // namespace
}  // namespace qorel
