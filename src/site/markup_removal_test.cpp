#include "site/markup_removal.h"

#include <gtest/gtest.h>

#include "site/pattern.h"

namespace qorel {
namespace {

// Texts where a plain scan could part from the regular expression: line breaks inside a match,
// bad bytes, matches that touch, starts inside matches, tags cut off at the end.
const char* const tricky_texts[] = {
    "",
    "<span class=\"a\">x</span>",
    "<span a>b>c<span d\n>e<span >",
    "<span <span x>>y",
    "<span \xFF>z<span \xE6\x96\x87>w",
    "<p class=\"a\">b\">c<p class=\"\n\">d<p class=\"x\"",
    "<link a/><link b\n/><link c/ />",
    "<br/><br/<br/>>",
    "<!--?xml v?--><!DOCTYPE html PUBLIC><html lang=\"zh\">",
    "<h1 class=\"t\">题</h1><h1 >",
    "文<span 字\xE2\x80>字<span 字>",
};

TEST(RemoveSpans, RemovesWhatTheLazyExpressionMatches) {
  const struct {
    const char* start;
    const char* end;
    const char* expression;
  } removals[] = {
      {"<p class=\"", "\">", "<p class=\".*?\">"},
      {"<!--?xml", ">", "<!--\\?xml.*?>"},
      {"<link ", "/>", "<link .*?/>"},
      {"<h1 ", ">", "<h1 .*?>"},
      {"<br/>", "", "<br/>"},
      {"<span ", ">", "<span .*?>"},
  };
  for (const auto& removal : removals) {
    const pattern expression(removal.expression);
    for (const char* text : tricky_texts)
      EXPECT_EQ(remove_spans(text, removal.start, removal.end), expression.replace_all(text))
          << removal.expression << " in " << text;
  }
}

TEST(RemoveSimpleTags, RemovesWhatTheExpressionMatchesOrLeavesItToIt) {
  const pattern expression("</?\\w+>");
  const char* const texts[] = {
      "<p>a</p><br><h1>b</h1>",
      "</>< p><p ><p/>",
      "<a_1>x</A9>",
      "<p",
      "<<p>>",
      "</p",
      "a<b>c\n</b>",
      "<p>\xFF</p>",
  };
  for (const char* text : texts) {
    const std::optional<std::string> removed = remove_simple_tags(text);
    ASSERT_TRUE(removed.has_value()) << text;
    EXPECT_EQ(*removed, expression.replace_all(text)) << text;
  }
  // A tag name beyond ASCII is left to the Unicode-aware expression.
  for (const char* text : {"<段落>", "</p\xC3\xA9>", "<a\xFF>"})
    EXPECT_FALSE(remove_simple_tags(text).has_value()) << text;
}

}  // namespace
}  // namespace qorel
