#include "site/book_page.h"

#include <gtest/gtest.h>

#include "fake_site.h"
#include "site/text_preamble.h"

namespace qorel {
namespace {

using testing::fake_book;
using testing::page_element;
using testing::render_book_page;
using testing::sample_book;

const std::string origin = "http://localhost:1";

TEST(parse_book_page, reads_every_field_of_a_site_page) {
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

TEST(parse_book_page, keeps_text_as_written_and_joins_nested_text) {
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

TEST(parse_book_page, needs_the_elements_of_its_form) {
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

TEST(parse_book_page, needs_a_cover_address_in_the_structured_data) {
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

TEST(parse_book_page, accepts_an_empty_directory_and_a_volume_without_title) {
  fake_book book = sample_book();
  book.volumes = {{std::nullopt, {}}};
  auto page = parse_book_page(render_book_page(book, origin), book_form::epub);
  EXPECT_TRUE(page.chapters.empty());
  EXPECT_EQ(page.content, text_preamble(book.title, book.info, book.intro));
  ASSERT_EQ(page.volumes.size(), 1u);
  EXPECT_FALSE(page.volumes[0].volume_title.has_value());
}

TEST(parse_book_page, fails_cleanly_on_what_is_not_a_book_page) {
  for (const char* html : {"", "\xFF\xFE\x00", "<html", "{\"data\": 1}", "<h1>only a title</h1>"})
    EXPECT_THROW(parse_book_page(html, book_form::text), missing_element) << html;
}

TEST(text_preamble, has_nine_lines_each_ending_in_a_line_break) {
  std::string text = text_preamble("T", "I", "S");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
  EXPECT_TRUE(text.starts_with("如果需要小说更新，请勿修改文件名\n"));
  EXPECT_TRUE(text.ends_with("\n\nT\nI\nS\n"));
  EXPECT_NE(text.find("\n开源仓库地址:"), std::string::npos);
}

}  // namespace
}  // namespace qorel
