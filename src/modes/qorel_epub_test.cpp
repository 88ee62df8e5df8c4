#include "modes/qorel_epub.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "epub/epub_reader.h"
#include "qorel_epub_test_support.h"
#include "zip_contents.h"

namespace qorel {
namespace {

// The shared fixture, fake site and book reading of the EPUB tests.
using namespace testing;

// Book 7100: "卷一" with three chapters (9101-9103), "卷二" with two (9111-9112).
fake_book two_volume_book() {
  fake_book book;
  book.id = "7100";
  book.title = "两卷之书";
  book.info = "连载中";
  book.intro = "两卷。";
  book.author = "某人";
  book.cover = testing::tiny_jpeg();
  auto chapter = [](std::string id, std::string title) {
    return fake_chapter{std::move(id), title, "<p>" + title + "</p><p>正文</p>", {}, {}};
  };
  book.volumes.push_back(
      {"卷一", {chapter("9101", "一"), chapter("9102", "二"), chapter("9103", "三")}});
  book.volumes.push_back({"卷二", {chapter("9111", "四"), chapter("9112", "五")}});
  return book;
}

class EpubDownload : public testing::epub_folder_test {};

// With every chapter, and with the second chapter failing its three attempts: the failed
// chapter leaves a gap in the numbering, the book is still written.
TEST_F(EpubDownload, WritesTheBookLayoutWithAGapForASkippedChapter) {
  struct layout_case {
    bool second_fails;
    std::vector<std::string> pages;
    std::vector<toc_line> toc;
  };
  const std::vector<layout_case> cases = {
      {false,
       {"chapter_1_1.xhtml", "chapter_1_2.xhtml", "chapter_1_3.xhtml", "chapter_2_1.xhtml",
        "chapter_2_2.xhtml"},
       {{0, "简介", "intro.xhtml"},
        {0, "卷一", "chapter_1_1.xhtml"},
        {1, "一", "chapter_1_1.xhtml"},
        {1, "二", "chapter_1_2.xhtml"},
        {1, "三", "chapter_1_3.xhtml"},
        {0, "卷二", "chapter_2_1.xhtml"},
        {1, "四", "chapter_2_1.xhtml"},
        {1, "五", "chapter_2_2.xhtml"}}},
      {true,
       {"chapter_1_1.xhtml", "chapter_1_3.xhtml", "chapter_2_1.xhtml", "chapter_2_2.xhtml"},
       {{0, "简介", "intro.xhtml"},
        {0, "卷一", "chapter_1_1.xhtml"},
        {1, "一", "chapter_1_1.xhtml"},
        {1, "三", "chapter_1_3.xhtml"},
        {0, "卷二", "chapter_2_1.xhtml"},
        {1, "四", "chapter_2_1.xhtml"},
        {1, "五", "chapter_2_2.xhtml"}}},
  };
  site.add_book(two_volume_book());
  for (const layout_case& c : cases) {
    SCOPED_TRACE(c.second_fails ? "second chapter fails" : "every chapter");
    if (c.second_fails)
      site.script_chapter("9102", {api_fault::no_data, api_fault::no_data, api_fault::no_data});
    std::string path = download("7100", "两卷之书");
    EXPECT_EQ(folder_names(), (std::vector<std::string>{"assets", "两卷之书.epub"}));
    EXPECT_NE(console.text().find("卷一\n"), std::string::npos);
    EXPECT_NE(console.text().find("已获取 三\n"), std::string::npos);
    EXPECT_TRUE(console.text().ends_with("文件已保存！\n")) << console.text();

    // The container: mimetype first, holding the EPUB media type.
    const std::vector<testing::zip_entry> entries = testing::read_zip(path);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].name, "mimetype");
    EXPECT_EQ(entries[0].data, "application/epub+zip");

    epub_reader reader(path);
    EXPECT_EQ(reader.item_by_id("yaml"), "qrid: '7100'\n");
    EXPECT_EQ(reader.item_by_name("metadata.yaml"), "qrid: '7100'\n");
    EXPECT_EQ(reader.item_by_name("image.jpg"), testing::tiny_jpeg());

    book_view view = view_book(path);
    EXPECT_EQ(chapter_pages(view), c.pages);
    std::vector<std::string> order = {"nav.xhtml", "intro.xhtml"};
    order.insert(order.end(), c.pages.begin(), c.pages.end());
    EXPECT_EQ(view.reading_order, order);
    EXPECT_EQ(view.toc, c.toc);

    // Items in the order the layout adds them: cover, id record, intro, font, style sheets.
    ASSERT_GE(view.manifest.size(), 6u);
    std::vector<std::string> first_six;
    for (std::size_t i = 0; i < 6; ++i) first_six.push_back(view.manifest[i].href);
    EXPECT_EQ(first_six,
              (std::vector<std::string>{"image.jpg", "metadata.yaml", "intro.xhtml",
                                        "fonts/HarmonyOS_Sans_SC_Regular.ttf",
                                        "style/page_styles.css", "style/stylesheet.css"}));
    EXPECT_EQ(view.manifest[0].properties, "cover-image");
    EXPECT_EQ(view.manifest[1],
              (manifest_item{"yaml", "metadata.yaml", "application/octet-stream", ""}));
    EXPECT_EQ(view.manifest[3].media_type, "application/vnd.ms-opentype");
    EXPECT_EQ(view.metadata["dc:title"], "两卷之书");
    EXPECT_EQ(view.metadata["dc:language"], "zh-CN");
    EXPECT_EQ(view.metadata["dc:creator"], "某人");
    EXPECT_EQ(view.metadata["dc:description"], "两卷。");
    EXPECT_EQ(view.metadata["dc:source"], page_url("7100"));
    EXPECT_EQ(view.metadata["dc:identifier"], "urn:qorel:book:7100");
    EXPECT_FALSE(view.metadata["dcterms:modified"].empty());

    // The chapter page: body opens with a bare <body>, the heading on one line, then the text.
    std::string page = reader.item_by_name("chapter_1_3.xhtml").value_or("");
    EXPECT_NE(page.find("<body><h2 class=\"titlecss\">三</h2><p>三</p><p>正文</p></body>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<title>三</title>"), std::string::npos);
    EXPECT_LT(page.find("style/page_styles.css"), page.find("style/stylesheet.css"));
  }
}

// Markup from the site never reaches the book as markup: title and summary are text, chapter
// markup is rewritten as well-formed XHTML, and the book passes epubcheck.
TEST_F(EpubDownload, EscapesTextAndRepairsSloppyChapterMarkup) {
  fake_book book = two_volume_book();
  book.id = "7200";
  book.title = "猫 & 狗 <上>";
  book.intro = "简介 & <b>不是粗体</b>";
  book.volumes.resize(1);
  book.volumes[0].chapters = {{"9201",
                               "甲 & 乙",
                               "<p>第一段<p>第二段<br>换行 & 符号 &nbsp;<script>alert(1)</script>"
                               "<p onclick=\"x()\">点</p>\x01",
                               {},
                               {}}};
  site.add_book(book);
  std::string path = download("7200", "猫 & 狗 ＜上＞");
  ASSERT_TRUE(fs::exists(to_path(path))) << console.text();
  epub_reader reader(path);

  pugi::xml_document intro;
  ASSERT_TRUE(intro.load_string(reader.item_by_name("intro.xhtml").value_or("").c_str()));
  pugi::xml_node html = intro.child("html");
  EXPECT_STREQ(html.attribute("lang").value(), "hr");
  EXPECT_STREQ(html.attribute("xml:lang").value(), "hr");
  EXPECT_STREQ(html.child("head").child("title").text().get(), "Introduction");
  pugi::xml_node body = html.child("body");
  EXPECT_STREQ(body.child("img").attribute("src").value(), "image.jpg");
  EXPECT_STREQ(body.child("img").attribute("alt").value(), "Cover Image");
  EXPECT_STREQ(body.child("h1").text().get(), "猫 & 狗 ＜上＞");
  EXPECT_STREQ(body.child("p").text().get(), "简介 & <b>不是粗体</b>");
  EXPECT_FALSE(body.child("p").child("b"));

  std::string page = reader.item_by_name("chapter_1_1.xhtml").value_or("");
  pugi::xml_document chapter;
  ASSERT_TRUE(chapter.load_string(page.c_str())) << page;
  EXPECT_STREQ(chapter.child("html").child("head").child("title").text().get(), "甲 & 乙");
  pugi::xml_node content = chapter.child("html").child("body");
  EXPECT_STREQ(content.child("h2").text().get(), "甲 & 乙");
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("onclick"), std::string::npos);
  EXPECT_EQ(page.find('\x01'), std::string::npos);
  EXPECT_NE(page.find("换行 &amp; 符号"), std::string::npos) << page;

  if (const auto check = epubcheck(path)) {
    EXPECT_EQ(check->status, 0) << check->output;
    EXPECT_EQ(check->output.find("WARNING"), std::string::npos) << check->output;
  }
}

// Ctrl+C or a failure in the chapter loop abandons the book: the message, and no file at all.
TEST_F(EpubDownload, InterruptOrFailureInTheChapterLoopWritesNothing) {
  struct abandon_case {
    const char* name;
    api_fault fault;
    std::string expected;
  };
  const std::vector<abandon_case> cases = {
      {"Ctrl+C during the third chapter", api_fault::interrupt, "发生异常: \n\n"},
      {"content that is not a text", api_fault::content_not_text, "发生异常: \n"},
  };
  for (const abandon_case& c : cases) {
    SCOPED_TRACE(c.name);
    site.script_chapter("8003", {c.fault});
    std::string before = console.text();
    download("7001", "测试之书");
    std::string said = console.text().substr(before.size());
    EXPECT_NE(said.find("已获取 第2章 路上\n" + c.expected), std::string::npos) << said;
    EXPECT_EQ(said.find("文件已保存"), std::string::npos);
    EXPECT_EQ(said.find("第4章"), std::string::npos);
    EXPECT_EQ(folder_names(), std::vector<std::string>{"assets"});
  }
}

TEST_F(EpubDownload, PageFailuresAreReportedAndNothingIsWritten) {
  struct page_case {
    std::optional<page_element> dropped;
    std::string ld_json;
    std::string message;
  };
  const std::string missing = "获取详情失败：该小说不存在或禁止网页阅读！（或网络连接异常）\n";
  const std::vector<page_case> cases = {
      {page_element::directory, "", missing},
      {page_element::author, "", missing},
      {std::nullopt, R"({"image": []})", missing},
  };
  for (const page_case& c : cases) {
    fake_book book = testing::sample_book();
    if (c.dropped) book.dropped.insert(*c.dropped);
    if (!c.ld_json.empty()) book.ld_json = c.ld_json;
    site.replace_book(book);
    std::string before = console.text();
    download("7001", "测试之书");
    EXPECT_EQ(console.text().substr(before.size()), c.message);
    EXPECT_EQ(site.requests_to(testing::fake_site::chapter_api_path).size(), 0u);
    EXPECT_EQ(folder_names(), std::vector<std::string>{"assets"});
  }

  fake_book stalling = testing::sample_book();
  stalling.page_stalls = true;
  site.replace_book(stalling);
  site.set_stall(std::chrono::milliseconds(2500));
  std::string before = console.text();
  download("7001", "测试之书");
  EXPECT_EQ(console.text().substr(before.size()), "连接超时，请检查网络连接是否正常。\n");
  EXPECT_EQ(folder_names(), std::vector<std::string>{"assets"});
}

}  // namespace
}  // namespace qorel
