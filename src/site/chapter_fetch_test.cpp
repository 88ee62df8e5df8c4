#include "site/chapter_fetch.h"

#include <gtest/gtest.h>

#include "fake_site.h"
#include "test_time_http.h"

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

// A server that keeps sending a byte now and then never lets a wait for data run out; the
// attempt still ends, at its whole-request bound, as a time-out: a failed attempt, after which
// the next one is made.
using ChapterFetchBound = testing::site_test;

TEST_F(ChapterFetchBound, ATricklingReplyFailsAsATimeOutAtTheWholeRequestBound) {
  // Each wait 200 ms, twenty times the fake site's pause between bytes; the bound 2 s.
  const testing::test_time_http scale({.timeout_scale = 0.04});
  site.script_chapter("8001", {testing::api_fault::trickle});
  const std::optional<std::string> content = fetch_chapter_content(
      "8001", "第1章 出发", request_headers{"test-agent/1.0"}, {}, {.site = site_endpoints});
  ASSERT_TRUE(content);
  EXPECT_EQ(article_inner(*content), "<p>第1章 出发</p><p>清晨，他离开了村子。</p>");
  EXPECT_EQ(site.chapter_requests("8001"), 2);
  const std::string shown = console.text();
  EXPECT_TRUE(shown.starts_with("发生异常: 请求超时：2000 毫秒内没有收完回复（")) << shown;
  EXPECT_TRUE(
      shown.ends_with("）\n第1章 出发 获取失败，正在尝试重试...\n第 (1/3) 次重试获取章节内容\n"))
      << shown;
}

}  // namespace
}  // namespace qorel
