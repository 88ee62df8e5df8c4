#include "site/book_page.h"

#include <gtest/gtest.h>

#include "fake_site.h"
#include "site/html.h"
#include "site/text_helpers.h"
#include "site/text_preamble.h"

namespace qorel {
namespace {

using testing::fake_book;
using testing::page_element;
using testing::render_book_page;
using testing::sample_book;

const std::string origin = "http://localhost:1";

TEST(ParseBookPage, ReadsEveryFieldOfASitePage) {
  fake_book book = sample_book();
  book.title = "a/b:c?";
  auto page = parse_book_page(render_book_page(book, origin), book_form::epub);

  EXPECT_EQ(page.title, "a／b：c？");
  EXPECT_EQ(page.info, book.info);
  EXPECT_EQ(page.intro, book.intro);
  EXPECT_EQ(page.content, text_preamble(page.title, book.info, book.intro));
  EXPECT_EQ(page.author_name, book.author);
  EXPECT_EQ(page.img_url, origin + "/cover/7001.jpg");
  ASSERT_EQ(page.chapters.size(), 6u);
  EXPECT_EQ(page.chapters[3].link_text, "第4章 客栈");
  EXPECT_EQ(page.chapters[3].href, "/reader/8011");
  ASSERT_EQ(page.volumes.size(), 2u);
  EXPECT_EQ(page.volumes[1].volume_title, "第二卷 城中");
  ASSERT_EQ(page.volumes[1].chapters.size(), 3u);
  EXPECT_EQ(page.volumes[1].chapters[0].href, "/reader/8011");
}

TEST(ParseBookPage, KeepsTextAsWrittenAndJoinsNestedText) {
  const std::string html =
      "<html><body><h1> 书<b>名</b> </h1>"
      "<div class=\"x page-header-info\n y\"><span>连载中</span>\n<span>玄幻</span></div>"
      "<div class=\"page-abstract-content\">第一行<br>第二行 &amp; &lt;三&gt;</div>"
      "<div class=\"chapter-item\"><a>无链接</a></div>"
      "<div class=\"chapter-item\">空</div>"
      "<div class=\"page-header-info-more chapter-items\"></div>"
      "</body></html>";
  auto page = parse_book_page(html, book_form::text);
  EXPECT_EQ(page.title, " 书名 ");
  EXPECT_EQ(page.info, "连载中\n玄幻");
  EXPECT_EQ(page.intro, "第一行第二行 & <三>");
  ASSERT_EQ(page.chapters.size(), 2u);  // class names match whole, not as prefixes
  EXPECT_EQ(page.chapters[0].link_text, "无链接");
  EXPECT_EQ(page.chapters[0].href, "");
  EXPECT_EQ(page.chapters[1].link_text, "");
}

TEST(ParseBookPage, NeedsTheElementsOfItsForm) {
  struct {
    page_element dropped;
    bool text_fails;
  } const cases[] = {
      {page_element::title, true},    {page_element::info, true},
      {page_element::abstract, true}, {page_element::author, false},
      {page_element::ld_json, false}, {page_element::directory, false},
  };
  for (const auto& c : cases) {
    fake_book book = sample_book();
    book.dropped = {c.dropped};
    std::string html = render_book_page(book, origin);
    if (c.text_fails) {
      EXPECT_THROW(parse_book_page(html, book_form::text), missing_element);
    } else {
      EXPECT_NO_THROW(parse_book_page(html, book_form::text));
    }
    EXPECT_THROW(parse_book_page(html, book_form::epub), missing_element);
  }
}

TEST(ParseBookPage, NeedsACoverAddressInTheStructuredData) {
  for (const char* data : {R"({"name":"x"})", R"({"image":[]})", R"({"image":"a.jpg"})",
                           R"({"image":[7]})", R"(["a.jpg"])", "not json {"}) {
    fake_book book = sample_book();
    book.ld_json = data;
    EXPECT_THROW(parse_book_page(render_book_page(book, origin), book_form::epub), missing_element)
        << data;
  }
  fake_book book = sample_book();
  book.ld_json = R"({"image":["https://img.example/c.jpg","second"]})";
  EXPECT_EQ(parse_book_page(render_book_page(book, origin), book_form::epub).img_url,
            "https://img.example/c.jpg");
}

TEST(ParseBookPage, AcceptsAnEmptyDirectoryAndAVolumeWithoutTitle) {
  fake_book book = sample_book();
  book.volumes = {{std::nullopt, {}}};
  auto page = parse_book_page(render_book_page(book, origin), book_form::epub);
  EXPECT_TRUE(page.chapters.empty());
  EXPECT_EQ(page.content, text_preamble(book.title, book.info, book.intro));
  ASSERT_EQ(page.volumes.size(), 1u);
  EXPECT_FALSE(page.volumes[0].volume_title.has_value());
}

TEST(ParseBookPage, FailsCleanlyOnWhatIsNotABookPage) {
  for (const char* html : {"", "\xFF\xFE\x00", "<html", "{\"data\": 1}", "<h1>only a title</h1>"})
    EXPECT_THROW(parse_book_page(html, book_form::text), missing_element) << html;
}

// The fields read through the document tree, as the modes that trace each step read them.
book_page read_through_tree(const std::string& html) {
  html_document document(html);
  html_node root = document.root();
  book_page page;
  page.title = rename(text_of(find_first(root, "h1")));
  page.info = text_of(find_first(root, "div", "page-header-info"));
  page.intro = text_of(find_first(root, "div", "page-abstract-content"));
  page.author_name = text_of(find_first(root, "span", "author-name-text"));
  for (html_node item : find_all(root, "div", "chapter-item")) {
    html_node link = find_first(item, "a");
    page.chapters.push_back({text_of(link), attribute(link, "href").value_or("")});
  }
  for (html_node volume :
       child_elements(find_first(root, "div", "page-directory-content"), "div")) {
    volume_entry& entry = page.volumes.emplace_back();
    if (html_node title = find_first(volume, "div", "volume")) entry.volume_title = text_of(title);
    for (html_node item : find_all(volume, "div", "chapter-item")) {
      html_node link = find_first(item, "a");
      entry.chapters.push_back({text_of(link), attribute(link, "href").value_or("")});
    }
  }
  return page;
}

TEST(ParseBookPage, SeesMessyMarkupAsTheDocumentTreeDoes) {
  const std::string head =
      "<!DOCTYPE html><html><head><title>t</title><script type=\"application/ld+json\">"
      "{\"image\":[\"c.jpg\"]}</script></head><body>";
  const char* bodies[] = {
      // unclosed paragraphs, entities, comments and blank text between elements
      "<h1>A &amp; B<!-- c --></h1>\n <div class=\"page-header-info\">\n  <p>x<p>y &lt;z&gt;\n"
      "</div><div class=\" page-abstract-content \"><br>s1<br/>s2</div>"
      "<span class=\"author-name-text\">au<b>th</b></span>"
      "<div class=\"page-directory-content\">\n<div>\n<div class=\"volume\">v1</div>\n"
      "<div class=\"chapter-item\"><a href=\"/reader/1\">c<i>1</i></a><a href=\"x\">no</a></div>"
      "<div class=\"chapter-item\">no link</div></div>\n<ul><li>not a volume</li></ul>"
      "<div><div class=\"chapter-item\"><a>c2</a></div></div></div>",
      // nested items and volume titles, a second directory, elements left open at the end
      "<h1>T</h1><div class=\"page-header-info\">i</div><div class=\"page-abstract-content\">s"
      "</div><span class=\"author-name-text\">a</span>"
      "<div class=\"page-directory-content\"><div><section><div class=\"volume x\">deep</div>"
      "</section><div class=\"volume\">second</div><div class=\"chapter-item\">"
      "<div class=\"chapter-item\"><a href=\"/reader/3\">inner</a></div></div></div></div>"
      "<div class=\"page-directory-content\"><div><div class=\"chapter-item\"><a href=\"/r/4\">"
      "other</a></div></div></div><div class=\"chapter-item\"><a href=\"/reader/5\">open",
      // a stray end tag that closes nothing, tables and lists the parser reorders
      "<h1>T</h1></span><div class=\"page-header-info\"><table><tr><td>cell</td></tr></table>"
      "</div><div class=\"page-abstract-content\"><ul><li>one<li>two</ul></div>"
      "<span class=\"author-name-text\">a</span><div class=\"page-directory-content\">"
      "<div><div class=\"chapter-item\"><p><a href=\"/reader/6\">six</a></div></div></div>",
  };
  for (const char* body : bodies) {
    const std::string html = head + body;
    book_page streamed = parse_book_page(html, book_form::epub);
    book_page tree = read_through_tree(html);
    EXPECT_EQ(streamed.title, tree.title) << body;
    EXPECT_EQ(streamed.info, tree.info) << body;
    EXPECT_EQ(streamed.intro, tree.intro) << body;
    EXPECT_EQ(streamed.author_name, tree.author_name) << body;
    ASSERT_EQ(streamed.chapters.size(), tree.chapters.size()) << body;
    for (std::size_t i = 0; i < tree.chapters.size(); ++i) {
      EXPECT_EQ(streamed.chapters[i].link_text, tree.chapters[i].link_text) << body;
      EXPECT_EQ(streamed.chapters[i].href, tree.chapters[i].href) << body;
    }
    ASSERT_EQ(streamed.volumes.size(), tree.volumes.size()) << body;
    for (std::size_t v = 0; v < tree.volumes.size(); ++v) {
      EXPECT_EQ(streamed.volumes[v].volume_title, tree.volumes[v].volume_title) << body;
      ASSERT_EQ(streamed.volumes[v].chapters.size(), tree.volumes[v].chapters.size()) << body;
      for (std::size_t i = 0; i < tree.volumes[v].chapters.size(); ++i)
        EXPECT_EQ(streamed.volumes[v].chapters[i].link_text, tree.volumes[v].chapters[i].link_text)
            << body;
    }
  }
}

TEST(TextPreamble, HasNineLinesEachEndingInALineBreak) {
  std::string text = text_preamble("T", "I", "S");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
  EXPECT_TRUE(text.starts_with("如果需要小说更新，请勿修改文件名\n"));
  EXPECT_TRUE(text.ends_with("\n\nT\nI\nS\n"));
  EXPECT_NE(text.find("\n开源仓库地址:"), std::string::npos);
}

}  // namespace
}  // namespace qorel
