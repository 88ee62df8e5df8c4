/*
 * Checks the article cut and the plain-text conversion on literal markup, without network or
 * settings.
 */
#include "site/chapter_fetch.h"

#include <gtest/gtest.h>

namespace qorel {
namespace {

TEST(ArticleInner, CutsTheFirstArticle) {
  EXPECT_EQ(article_inner("<html><article><p>A</p>\n<p>B</p></article></html>"),
            "<p>A</p>\n<p>B</p>");
  EXPECT_EQ(article_inner("<article>one</article><article>two</article>"), "one");
  EXPECT_EQ(article_inner("<article></article>"), "");
  // The last row shows that the opening tag is matched literally, so an attribute makes it no
  // article; the row before it has its closing tag first.
  for (const char* content : {"", "<p>no article</p>", "<article>unclosed", "</article><article>",
                              "<article class=\"x\">y</article>"})
    EXPECT_THROW(article_inner(content), missing_article) << content;
}

// Newlines in the results come from bare paragraph tags or from the input itself; a paragraph tag
// with attributes adds none.
TEST(ChapterHtmlToText, TurnsArticleMarkupIntoPlainText) {
  struct {
    const char* article;
    const char* expected;
  } const cases[] = {
      {"<p>A</p><p>B</p>", "\nA\nB"},
      {"<p class=\"x\">A</p><p class=\"y\">B</p>", "AB"},
      {"<div><span>文</span><br><h1>题</h1></div>", "文题"},
      {"<p>甲</p><段落>乙</段落>", "\n甲乙"},           // word characters of any script
      {"<p>&amp; &lt;b&gt;</p>", "\n&amp; &lt;b&gt;"},  // references stay as written
      {"<span class=\"s\">A</span><br/>B", "AB"},
      {"<p>a<br />b</p><my-tag>c</my-tag>", "\na<br />b<my-tag>c</my-tag>"},
      {"<p>行一\n行二</p>", "\n行一\n行二"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(chapter_html_to_text(c.article), c.expected) << c.article;
}

}  // namespace
}  // namespace qorel
