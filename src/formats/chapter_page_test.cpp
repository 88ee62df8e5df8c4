#include "formats/chapter_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qorel {
namespace {

// A stored page whose body opens with `heading_line`.
std::string page_with(const std::string& heading_line) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html><head><title>t</title></head>\n<body>" +
         heading_line + "\n<p>正文</p>\n</body>\n</html>\n";
}

// The heading is read as an XML reader reads the element's text, whether the page is taken apart
// or only its start is looked at, and whether or not the text holds anything to decode.
TEST(StoredChapterHeading, IsTheTextAnXmlReaderReads) {
  const struct {
    const char* line;
    std::optional<std::string> heading;
  } cases[] = {
      {"<h2 class=\"titlecss\">第1章 出发</h2>", "第1章 出发"},
      {"<h2 class=\"titlecss\">A &amp; B &lt;C&gt; &#x4E00;&#20108;</h2>", "A & B <C> 一二"},
      {"<h2>R&amp;D &unknown;</h2>", "R&D &unknown;"},  // an unknown entity kept
      {"<h2>第2章 <em>何处</em>?</h2>", "第2章 "},
      {"<h2>  \t </h2>", ""},
      {"<h2></h2>", ""},
      {"<h2> 前后留空 </h2>", " 前后留空 "},
      {"<h2>a > b</h2>", "a > b"},
      {"<h2>a\rb</h2>", "a\nb"},
      {"<p>没有标题</p>", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string page = page_with(c.line);
    EXPECT_EQ(take_apart(page, "chapter_1_1.xhtml").heading, c.heading) << c.line;
    const heading_lookup start = heading_of_start(page, true);
    EXPECT_TRUE(start.decided) << c.line;
    EXPECT_EQ(start.heading, c.heading) << c.line;
  }
}

}  // namespace
}  // namespace qorel
