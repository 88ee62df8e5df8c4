#include "modes/qorel_epub.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "epub/book_uuid.h"
#include "epub/epub_reader.h"
#include "modes/epub_images.h"
#include "qorel_epub_test_support.h"
#include "zip_contents.h"

namespace qorel {
namespace {

// The shared fixture, fake site and book reading of the EPUB tests.
using namespace testing;

// Book 7100: "卷一" with three chapters (9101-9103), "卷二" with two (9111-9112).
fake_book two_volume_book() {
  return book_builder("7100", "两卷之书")
      .info("连载中")
      .intro("两卷。")
      .author("某人")
      .cover(sample_jpeg())
      .volume("卷一")
      .chapter("9101", "一", {"一", "正文"})
      .chapter("9102", "二", {"二", "正文"})
      .chapter("9103", "三", {"三", "正文"})
      .volume("卷二")
      .chapter("9111", "四", {"四", "正文"})
      .chapter("9112", "五", {"五", "正文"})
      .build();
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
    // Each case saves a book of its own: a book that stood there is never replaced by one that
    // lacks a chapter of it.
    fs::remove(to_path(folder.file("两卷之书.epub")));
    std::string path = download("7100", "两卷之书");
    EXPECT_EQ(folder_names(), (std::vector<std::string>{"assets", "两卷之书.epub"}));
    EXPECT_NE(console.text().find("卷一\n"), std::string::npos);
    EXPECT_NE(console.text().find("已获取 三\n"), std::string::npos);
    // The completeness line, with the skipped chapter named, before the last line.
    EXPECT_TRUE(console.text().ends_with(c.second_fails
                                             ? "共 5 章：获取 4 章，跳过 1 章\n二\n文件已保存！\n"
                                             : "共 5 章：获取 5 章，跳过 0 章\n文件已保存！\n"))
        << console.text();

    // The container: mimetype first, holding the EPUB media type.
    const std::vector<testing::zip_entry> entries = testing::read_zip(path);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].name, "mimetype");
    EXPECT_EQ(entries[0].data, "application/epub+zip");

    epub_reader reader(path);
    EXPECT_EQ(reader.item_by_id("yaml"), "qrid: '7100'\n");
    EXPECT_EQ(reader.item_by_name("metadata.yaml"), "qrid: '7100'\n");
    EXPECT_EQ(reader.item_by_name("image.jpg"), testing::sample_jpeg());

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
    EXPECT_EQ(view.metadata["dc:identifier"], address_uuid_urn(page_url("7100")));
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

// The style sheet links of a page, in order.
std::vector<std::string> stylesheet_links(const std::string& page) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(page.c_str())) << page;
  std::vector<std::string> links;
  for (pugi::xml_node link : doc.child("html").child("head").children("link"))
    if (std::string_view(link.attribute("rel").value()) == "stylesheet")
      links.push_back(link.attribute("href").value());
  return links;
}

// Book 7300, a short book as the site shows many: one volume without heading, a summary of two
// paragraphs, chapters with illustrations: one shown twice, one the site no longer has, one
// whose address answers with an error page instead of an image.
fake_book illustrated_book() {
  return book_builder("7300", "竹影")
      .info("完结")
      .intro("第一段。\n\n第二段。")
      .author("某人")
      .volume(std::nullopt)
      .chapter_markup("9301", "春",
                      "<p>上图<img src=\"/images/bamboo.png\" alt=\"竹子\">下文</p>"
                      "<p><img src=\"/images/gone.png\" alt=\"地图\"></p>")
      .chapter_markup("9302", "夏",
                      "<p><img src=\"/images/bamboo.png\"><img src=\"/images/error.jpg\"></p>")
      .build();
}

class EpubIllustrated : public EpubDownload {
 protected:
  EpubIllustrated() {
    site.add_book(illustrated_book());
    site.set_image("bamboo.png", {200, sample_png(), "image/png"});
    site.set_image("error.jpg", {200, "<html>出错了</html>", "image/jpeg"});
  }
};

// A book of one volume without heading is written: the book's title names the volume, printed
// and in both tables of contents. Illustrations are copied into the book (each once); those that
// cannot be had leave their alt text. The intro page holds the summary's two paragraphs, and
// it and the contents page use the book's style sheets.
TEST_F(EpubIllustrated, VolumeWithoutHeadingAndIllustrationsMakeACleanBook) {
  std::string path = download("7300", "竹影");
  ASSERT_TRUE(std::filesystem::exists(to_path(path))) << console.text();
  EXPECT_NE(console.text().find("竹影\n"), std::string::npos) << console.text();
  // Each line says why: the status the site answered, or a body that is no image.
  for (const auto& [image, why] :
       {std::pair<std::string, std::string>{"gone.png", "HTTP 404"}, {"error.jpg", "不是图片"}}) {
    std::string line = "插图无法下载，保留其说明文字: " + site.origin();
    line += "/images/" + image;
    line += "（" + why + "）\n";
    EXPECT_EQ(testing::occurrences(console.text(), line), 1u) << line << console.text();
  }
  EXPECT_EQ(site.requests_to("/images/bamboo.png").size(), 1u);

  book_view view = view_book(path);
  EXPECT_EQ(view.toc, (std::vector<toc_line>{{0, "简介", "intro.xhtml"},
                                             {0, "竹影", "chapter_1_1.xhtml"},
                                             {1, "春", "chapter_1_1.xhtml"},
                                             {1, "夏", "chapter_1_2.xhtml"}}));
  epub_reader reader(path);
  std::string ncx = reader.item_by_name("toc.ncx").value_or("");
  EXPECT_NE(ncx.find("<text>竹影</text>"), std::string::npos) << ncx;

  std::vector<manifest_item> pictures;
  for (const manifest_item& item : view.manifest)
    if (item.href.starts_with("images/")) pictures.push_back(item);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].media_type, "image/png");
  EXPECT_TRUE(pictures[0].href.ends_with(".png"));
  EXPECT_EQ(reader.item_by_name(pictures[0].href), sample_png());

  std::string first = reader.item_by_name("chapter_1_1.xhtml").value_or("");
  EXPECT_NE(
      first.find("<p>上图<img src=\"" + pictures[0].href + "\" alt=\"竹子\"/>下文</p><p>地图</p>"),
      std::string::npos)
      << first;
  std::string second = reader.item_by_name("chapter_1_2.xhtml").value_or("");
  EXPECT_NE(second.find("<p><img src=\"" + pictures[0].href + "\" alt=\"\"/>[插图]</p>"),
            std::string::npos)
      << second;

  std::string intro = reader.item_by_name("intro.xhtml").value_or("");
  EXPECT_NE(intro.find("<h1>竹影</h1><p>第一段。</p><p>第二段。</p></body>"), std::string::npos)
      << intro;
  const std::vector<std::string> sheets = {"style/page_styles.css", "style/stylesheet.css"};
  EXPECT_EQ(stylesheet_links(intro), sheets);
  EXPECT_EQ(stylesheet_links(reader.item_by_name("nav.xhtml").value_or("")), sheets);

  // Every picture within the page; one on a line of its own a centred block outside the lines
  // of its paragraph, one in a sentence left in it.
  const std::string style = reader.item_by_name("style/stylesheet.css").value_or("");
  const auto declarations_of = [&style](const std::string& selector) {
    const std::size_t rule = style.find("\n" + selector + " {");
    EXPECT_NE(rule, std::string::npos) << selector << style;
    return rule == std::string::npos ? "" : style.substr(rule, style.find('}', rule) - rule);
  };
  const std::string every = declarations_of("img");
  EXPECT_NE(every.find("max-width: 100%;"), std::string::npos) << every;
  EXPECT_EQ(every.find("display: block;"), std::string::npos) << every;
  const std::string alone = declarations_of("img.qorel-block-picture");
  for (const char* declaration : {"display: block;", "text-indent: 0;", "margin: 0.5em auto;"})
    EXPECT_NE(alone.find(declaration), std::string::npos) << declaration << alone;

  expect_clean_epubcheck(path);
}

// An illustration as large as the bound is copied into the book; one a byte larger is not
// downloaded whole: its alt text stays, the line says why, and the book is still written.
TEST_F(EpubIllustrated, IllustrationPastTheSizeBoundLeavesItsAltText) {
  const std::string url = site.origin() + "/images/bamboo.png";
  const struct {
    const char* name;
    std::size_t size;
    bool kept;
  } cases[] = {
      {"as large as the bound", max_image_bytes, true},
      {"a byte past the bound", max_image_bytes + 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string picture = sample_png();
    picture.resize(c.size, '\0');  // a decoder stops at the image's end chunk
    site.set_image("bamboo.png", {200, picture, "image/png"});
    const std::size_t printed = console.text().size();
    const std::string path = download("7300", "竹影");
    ASSERT_TRUE(std::filesystem::exists(to_path(path))) << console.text();
    const std::string said = console.text().substr(printed);
    EXPECT_EQ(said.find("插图无法下载，保留其说明文字: " + url + "（回复过大") != std::string::npos,
              !c.kept)
        << said;
    EXPECT_NE(said.find("文件已保存！"), std::string::npos) << said;

    std::vector<std::string> pictures;
    for (const manifest_item& item : view_book(path).manifest)
      if (item.href.starts_with("images/")) pictures.push_back(item.href);
    epub_reader reader(path);
    const std::string first = reader.item_by_name("chapter_1_1.xhtml").value_or("");
    if (c.kept) {
      ASSERT_EQ(pictures.size(), 1u);
      EXPECT_EQ(reader.item_by_name(pictures[0]), picture);
    } else {
      EXPECT_TRUE(pictures.empty());
      EXPECT_NE(first.find("<p>上图竹子下文</p>"), std::string::npos) << first;
    }
    reader.close();
    std::filesystem::remove(to_path(path));
  }
}

// The cover is stored as the kind of image it is; bytes that are no image (an error page) leave
// the book without cover, with a yellow line, and the book is still written and valid.
TEST_F(EpubDownload, CoverIsDeclaredAsTheImageItIsOrLeftOut) {
  struct cover_case {
    const char* name;
    std::string bytes;
    std::string file_name;  // empty: no cover
    std::string media_type;
  };
  const cover_case cases[] = {
      {"PNG", sample_png(), "image.png", "image/png"},
      {"error page", "<!DOCTYPE html><title>404</title>", "", ""},
  };
  for (const cover_case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_book book = two_volume_book();
    book.cover = c.bytes;
    site.replace_book(book);
    std::size_t printed = console.text().size();
    std::string path = download("7100", "两卷之书");
    ASSERT_TRUE(std::filesystem::exists(to_path(path))) << console.text();
    std::string said = console.text().substr(printed);
    EXPECT_EQ(said.find("封面不是图片，电子书将不带封面。") != std::string::npos,
              c.file_name.empty())
        << said;

    book_view view = view_book(path);
    std::vector<manifest_item> covers;
    for (const manifest_item& item : view.manifest)
      if (item.properties.find("cover-image") != std::string::npos) covers.push_back(item);
    epub_reader reader(path);
    std::string intro = reader.item_by_name("intro.xhtml").value_or("");
    if (c.file_name.empty()) {
      EXPECT_TRUE(covers.empty());
      EXPECT_EQ(intro.find("<img"), std::string::npos) << intro;
    } else {
      ASSERT_EQ(covers.size(), 1u);
      EXPECT_EQ(covers[0].href, c.file_name);
      EXPECT_EQ(covers[0].media_type, c.media_type);
      EXPECT_EQ(reader.item_by_name(c.file_name), c.bytes);
      EXPECT_NE(intro.find("<img src=\"" + c.file_name + "\" alt=\"Cover Image\"/>"),
                std::string::npos)
          << intro;
    }
    expect_clean_epubcheck(path);
    std::filesystem::remove(path);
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
  EXPECT_STREQ(html.attribute("lang").value(), "zh-CN");
  EXPECT_STREQ(html.attribute("xml:lang").value(), "zh-CN");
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

  expect_clean_epubcheck(path);
}

// Ctrl+C or a failure in the chapter loop abandons the book: the message, and no file at all.
TEST_F(EpubDownload, InterruptOrFailureInTheChapterLoopWritesNothing) {
  struct abandon_case {
    const char* name;
    api_fault fault;
    std::string expected;
  };
  const std::vector<abandon_case> cases = {
      {"Ctrl+C during the third chapter", api_fault::interrupt,
       "发生异常: "
       "\n\n下载已中断，电子书未保存；已获取的章节已保留，再次下载同一本书时将从中断处继续。"
       "\n"},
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
    EXPECT_EQ(occurrences(said, "下载已中断"), c.fault == api_fault::interrupt ? 1u : 0u);
    EXPECT_EQ(folder_names(), std::vector<std::string>{"assets"});
  }
  EXPECT_NE(console.raw().find(std::string(sgr_start(colour::yellow)) + "下载已中断"),
            std::string::npos);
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
}

}  // namespace
}  // namespace qorel
