/*
 * Checks which characters `book_characters` gathers from XHTML pages and from plain text. Sets are
 * compared as strings built by `as_text`, so a failure prints the characters themselves.
 */
#include "epub/book_characters.h"

#include <gtest/gtest.h>

#include <string>

#include "encoding/utf8.h"

namespace qorel {
namespace {

// Each character appears once, in code point order, whatever the order of adding.
std::string as_text(const book_characters& characters) {
  std::string text;
  for (char32_t code_point : characters.code_points()) utf8::encode(code_point, text);
  return text;
}

// What a page shows is its text and the attributes readers show; markup is not text.
TEST(BookCharacters, AnXhtmlPageShowsItsTextAndShownAttributes) {
  struct page_case {
    std::string markup;
    std::string shown;  // in code point order
  };
  // Among the cases, unknown or broken references stand for their own characters, a `>` inside a
  // quoted value does not end the tag, and angle brackets in CDATA count as text.
  const page_case cases[] = {
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?><!DOCTYPE html><html "
       "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>乙</title></head><body><p "
       "class=\"qorel-own-indent\">甲</p></body></html>",
       "乙甲"},
      {"<p>“走”…</p>", "“走”…"},
      {"<p>A&amp;B &lt;&gt;&quot;&apos;</p>", " \"&'<>AB"},
      {"<p>&#x2460;&#12288;&#65;</p>", "A　①"},
      {"<p>a & b &unknown; &#xZZ;</p>", " #&;Zabknowux"},
      {"<img src=\"images/img_1.png\" alt=\"笑&amp;\"/><a href=\"#x\" title='注'>n</a>", "&n注笑"},
      {"<img alt=\"a>b\" src=\"z.png\"/>", ">ab"},
      {"<!-- 注释 --><p>正</p><![CDATA[<字>]]>", "<>字正"},
      {"<p data-x=\"不显示\">显</p>", "显"},
  };
  for (const page_case& c : cases) {
    book_characters characters;
    characters.add_xhtml(c.markup);
    // `shown` passes through a set as well, so its order and repeats cannot fail a case.
    book_characters expected;
    expected.add_text(c.shown);
    EXPECT_EQ(as_text(characters), as_text(expected)) << c.markup;
  }
}

TEST(BookCharacters, TextAddsEveryCharacterOnceAndSkipsBadBytes) {
  book_characters characters;
  characters.add_text("第一章第一节\xFF😀");
  EXPECT_EQ(as_text(characters), "一章第节😀");  // in code point order
  EXPECT_TRUE(characters.contains(U'😀'));
  // The skipped byte FF must not turn up as U+00FF.
  EXPECT_FALSE(characters.contains(0xFF));
  EXPECT_FALSE(characters.contains(0x110000));
}

}  // namespace
}  // namespace qorel
