// What a downloaded or updated EPUB book stores of its pictures and its font: only core image
// types (WebP converted), no picture longer than 2048 pixels, no cut-off picture; a font that
// holds every character the book shows and nothing more, read from the font's own character
// map. Every book passes epubcheck without errors or warnings.

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

#include "encoding/utf8.h"
#include "epub/epub_reader.h"
#include "font_contents.h"
#include "picture_codecs.h"
#include "qorel_epub_test_support.h"
#include "update/epub_update.h"
#include "zip_contents.h"

namespace qorel {
namespace {

using namespace testing;

// The pictures of a written book: href to media type, from its manifest.
std::map<std::string, std::string> pictures_of(const std::string& path) {
  std::map<std::string, std::string> pictures;
  for (const manifest_item& item : view_book(path).manifest)
    if (item.media_type.starts_with("image/")) pictures[item.href] = item.media_type;
  return pictures;
}

fake_book book_with_cover(const std::string& id, const std::string& title, std::string cover) {
  fake_book book = generated_book(id, 2, std::stol(id) * 10);
  book.title = title;
  book.cover = std::move(cover);
  return book;
}

class EpubPicturesAndFont : public epub_folder_test {};

// Covers of every kind: JPEG and PNG kept, WebP converted, a cut-off JPEG leaves the book
// without cover, with the line of a cover that is no image.
TEST_F(EpubPicturesAndFont, CoversAreCorePicturesOrNone) {
  const std::string jpeg = encode_test_jpeg(gradient_picture(300, 400, 3));
  struct cover_case {
    std::string id;
    std::string cover;
    std::string file;  // in the book; empty: no cover
    std::string media_type;
    bool check = true;  // by epubcheck (JPEG covers are checked in every other book's test)
  };
  const cover_case cases[] = {
      {"7701", jpeg, "image.jpg", "image/jpeg", false},
      {"7702", encode_test_png(gradient_picture(300, 400, 4)), "image.png", "image/png"},
      {"7703", encode_test_webp(gradient_picture(300, 400, 3), false), "image.jpg", "image/jpeg"},
      {"7704", encode_test_webp(gradient_picture(300, 400, 4), true), "image.png", "image/png",
       false},
      {"7705", jpeg.substr(0, jpeg.size() * 2 / 3), "", ""},
  };
  for (const cover_case& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string title = "封面之书" + c.id;
    site.add_book(book_with_cover(c.id, title, c.cover));
    const std::size_t before = console.text().size();
    const std::string path = download(c.id, title);
    ASSERT_TRUE(fs::exists(to_path(path))) << console.text();
    std::map<std::string, std::string> expected;
    if (!c.file.empty()) expected[c.file] = c.media_type;
    EXPECT_EQ(pictures_of(path), expected);
    const bool warned =
        console.text().find("封面不是图片，电子书将不带封面。", before) != std::string::npos;
    EXPECT_EQ(warned, c.file.empty()) << console.text();
    if (!c.file.empty()) {
      const test_picture cover =
          decode_test_picture(epub_reader(path).item_by_name(c.file).value());
      EXPECT_EQ(cover.width, 300);
      EXPECT_EQ(cover.height, 400);
    }
    if (c.check) expect_clean_epubcheck(path);
  }
}

// Illustrations: a huge JPEG shrunk to 2048, a WebP photo as JPEG, a transparent WebP as PNG; a
// cut-off picture and one the site answers 404 for leave their alt text, each with its yellow
// line. Through an update the book keeps the same pictures under the same names.
TEST_F(EpubPicturesAndFont, IllustrationsAreCoreShrunkAndWhole) {
  fake_book book = generated_book("7710", 1, 97100);
  book.title = "插图种种";
  book.volumes[0].chapters[0].article =
      "<p>巨图<img src=\"/images/huge.jpg\" alt=\"巨\"></p>"
      "<p><img src=\"/images/photo.webp\" alt=\"照\"></p>"
      "<p>透明<img src=\"/images/clear.webp\" alt=\"透\">之后</p>"
      "<p><img src=\"/images/cut.jpg\" alt=\"残图\"></p>"
      "<p><img src=\"/images/gone.png\" alt=\"缺图\"></p>";
  site.add_book(book);
  const std::string cut = encode_test_jpeg(gradient_picture(800, 600, 3));
  test_picture clear = gradient_picture(200, 100, 4);
  for (int x = 0; x < 100; ++x) clear.at(x, 50)[3] = 0;
  site.set_image("huge.jpg",
                 {200, encode_test_jpeg(gradient_picture(6000, 6000, 3)), "image/jpeg"});
  site.set_image("photo.webp",
                 {200, encode_test_webp(gradient_picture(640, 480, 3), false), "image/webp"});
  site.set_image("clear.webp", {200, encode_test_webp(clear, false), "image/webp"});
  site.set_image("cut.jpg", {200, cut.substr(0, cut.size() * 2 / 3), "image/jpeg"});

  const std::string path = download("7710", "插图种种");
  ASSERT_TRUE(fs::exists(to_path(path))) << console.text();
  const std::string text = console.text();
  EXPECT_NE(
      text.find("插图无法下载，保留其说明文字: " + site.origin() + "/images/cut.jpg（不是图片）"),
      std::string::npos)
      << text;
  EXPECT_NE(
      text.find("插图无法下载，保留其说明文字: " + site.origin() + "/images/gone.png（HTTP 404）"),
      std::string::npos)
      << text;

  std::map<std::string, std::string> pictures = pictures_of(path);
  pictures.erase("image.jpg");
  std::vector<std::string> media_types;
  for (const auto& [href, media_type] : pictures) {
    const test_picture picture = decode_test_picture(epub_reader(path).item_by_name(href).value());
    EXPECT_LE(std::max(picture.width, picture.height), 2048) << href;
    EXPECT_EQ(href.substr(href.rfind('.')), media_type == "image/png" ? ".png" : ".jpg");
    if (picture.width == 2048) EXPECT_EQ(picture.height, 2048) << href;
    media_types.push_back(media_type + " " + std::to_string(picture.width));
  }
  std::sort(media_types.begin(), media_types.end());
  EXPECT_EQ(media_types,
            (std::vector<std::string>{"image/jpeg 2048", "image/jpeg 640", "image/png 200"}));
  const std::string page = epub_reader(path).item_by_name("chapter_1_1.xhtml").value_or("");
  EXPECT_NE(page.find("<p>残图</p>"), std::string::npos) << page;
  EXPECT_NE(page.find("<p>缺图</p>"), std::string::npos) << page;
  expect_clean_epubcheck(path);

  // The update reuses the page and takes its pictures from the old book.
  qorel_epub_update(to_path(path), update_from_menu());
  std::map<std::string, std::string> after = pictures_of(path);
  after.erase("image.jpg");
  EXPECT_EQ(after, pictures);
  EXPECT_EQ(epub_reader(path).item_by_name("chapter_1_1.xhtml"), page);
  expect_clean_epubcheck(path);
}

std::set<char32_t> code_points_of(std::string_view text) {
  std::set<char32_t> all;
  for (std::size_t at = 0; at < text.size();) {
    const utf8::step step = utf8::decode(text, at);
    if (step.valid && step.code_point >= 0x20) all.insert(step.code_point);
    at += step.length;
  }
  return all;
}

void collect_shown_text(pugi::xml_node node, std::string& text) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      text += child.value();
    for (const char* name : {"alt", "title"})
      if (pugi::xml_attribute shown = child.attribute(name)) text += shown.value();
    collect_shown_text(child, text);
  }
}

// Every character a reader can see in the book: the text and shown attributes of each XHTML
// document in it (pages, intro, contents), parsed as XML.
std::set<char32_t> shown_characters(const std::string& path) {
  std::string text;
  for (const zip_entry& entry : read_zip(path)) {
    if (!entry.name.ends_with(".xhtml")) continue;
    pugi::xml_document page;
    EXPECT_TRUE(page.load_string(entry.data.c_str())) << entry.name;
    collect_shown_text(page, text);
  }
  return code_points_of(text);
}

std::string embedded_font(const std::string& path) {
  return epub_reader(path).item_by_name("fonts/HarmonyOS_Sans_SC_Regular.ttf").value_or("");
}

// The font of the book holds exactly the characters the book shows, the dialogue's punctuation
// among them; after each update, those of the whole updated book.
TEST_F(EpubPicturesAndFont, TheFontHoldsEveryCharacterTheBookShows) {
  fake_book book = generated_book("7720", 3, 97200);
  book.title = "雾港来信·续";
  book.intro = "“简介”……①\n第二行";
  book.volumes[0].title = "第一卷 序——始";
  book.volumes[0].chapters[0].article = "<p>　　“走吧，”他说，‘是’……</p><p>A&amp;B</p>";
  site.add_book(book);
  const std::string path = download("7720", book.title);
  ASSERT_TRUE(fs::exists(to_path(path))) << console.text();
  expect_clean_epubcheck(path);
  std::set<char32_t> shown = shown_characters(path);
  for (char32_t wanted : U"“”‘’…—·①A&")
    if (wanted != 0) EXPECT_TRUE(shown.contains(wanted)) << static_cast<unsigned>(wanted);
  std::string font = embedded_font(path);
  EXPECT_EQ(font_characters(font), shown);
  EXPECT_LT(font.size(), 200'000u);

  // A chapter with characters new to the book, then an update with nothing new: the font
  // follows the whole book each time.
  book.volumes[0].chapters.push_back({"97299", "第4章 鑫淼", "<p>龘靐齉①</p>", {}, {}});
  site.replace_book(book);
  for (int update = 1; update <= 2; ++update) {
    SCOPED_TRACE("update " + std::to_string(update));
    qorel_epub_update(to_path(path), update_from_menu());
    expect_clean_epubcheck(path);
    shown = shown_characters(path);
    EXPECT_TRUE(shown.contains(U'龘'));
    EXPECT_EQ(font_characters(embedded_font(path)), shown);
  }
}

}  // namespace
}  // namespace qorel
