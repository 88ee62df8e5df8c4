#include "modes/book_options.h"

#include <gtest/gtest.h>

#include <string>

namespace qorel {
namespace {

// Only the text between tags changes: attributes (an alt text, a link with Chinese in it, a
// quoted ">"), comments and character references stay byte for byte.
TEST(BookOptions, MarkupKeepsItsTagsAndConvertsItsText) {
  struct markup_case {
    const char* markup;
    const char* converted;
  };
  const markup_case cases[] = {
      {"<p>头发</p>", "<p>頭髮</p>"},
      {"<img alt=\"头发\" src=\"a.jpg\"/>后来", "<img alt=\"头发\" src=\"a.jpg\"/>後來"},
      {"<a href='/搜索?q=头发>后'>后来</a>", "<a href='/搜索?q=头发>后'>後來</a>"},
      {"<!-- 头发 <b> -->后来", "<!-- 头发 <b> -->後來"},
      {"后&amp;来&#x540E;", "後&amp;來&#x540E;"},
      {"后来<p", "後來<p"},
  };
  const book_options options{"s2t"};
  for (const markup_case& c : cases)
    EXPECT_EQ(book_markup_in_script(options, c.markup), c.converted) << c.markup;
  EXPECT_EQ(book_markup_in_script(book_options{}, "<p>头发</p>"), "<p>头发</p>");
}

// The page's texts in the book's script, the title again safe for a file name; a page of a book
// without conversion stays as read.
TEST(BookOptions, BookPageIsConvertedOnceRead) {
  book_page page;
  page.title = "头发之书";
  page.info = "连载中";
  page.author_name = "后来";
  page.chapters = {{"第1章 头发", "/reader/1"}};
  page.volumes = {{"第一卷 后来", page.chapters}};
  book_page unchanged = page;
  convert_book_page(book_options{}, unchanged);
  EXPECT_EQ(unchanged.title, page.title);
  convert_book_page(book_options{"s2t"}, page);
  EXPECT_EQ(page.title, "頭髮之書");
  EXPECT_EQ(page.info, "連載中");
  EXPECT_EQ(page.author_name, "後來");
  EXPECT_EQ(page.chapters.at(0).link_text, "第1章 頭髮");
  EXPECT_EQ(page.chapters.at(0).href, "/reader/1");
  EXPECT_EQ(page.volumes.at(0).volume_title, "第一卷 後來");
  EXPECT_EQ(page.volumes.at(0).chapters.at(0).link_text, "第1章 頭髮");
}

TEST(BookOptions, LanguageOfTheConvertedScript) {
  const std::pair<const char*, const char*> cases[] = {
      {"none", "zh-CN"},   {"s2t", "zh-Hant"},   {"s2tw", "zh-TW"},   {"s2twp", "zh-TW"},
      {"t2tw", "zh-TW"},   {"s2hk", "zh-HK"},    {"t2hk", "zh-HK"},   {"t2s", "zh-Hans"},
      {"tw2s", "zh-Hans"}, {"tw2sp", "zh-Hans"}, {"hk2s", "zh-Hans"},
  };
  for (const auto& [name, language] : cases)
    EXPECT_EQ(book_language(book_options{name}, "zh-CN"), language) << name;
}

}  // namespace
}  // namespace qorel
