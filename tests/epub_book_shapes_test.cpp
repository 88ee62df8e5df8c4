// EPUB books as readers, checkers and libraries find them: opened on the summary with the
// contents in the menu, links that lead somewhere, pictures in or between the lines, the
// accessibility metadata; books of several shapes pass epubcheck when downloaded, updated twice,
// and when an update rebuilds a book that an older version wrote.

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "epub/epub_reader.h"
#include "epub/epub_writer.h"
#include "modes/epub_images.h"
#include "modes/epub_layout.h"
#include "qorel_epub_test_support.h"
#include "update/epub_update.h"

namespace qorel {
namespace {

using namespace testing;

using property_list = std::vector<std::pair<std::string, std::string>>;

// The package document of a written book, parsed.
struct package_view {
  pugi::xml_document document;
  pugi::xml_node package;
};

void read_package(const std::string& path, package_view& view) {
  epub_reader reader(path);
  const std::string name(reader.package_path().substr(reader.package_path().rfind('/') + 1));
  const std::string text = reader.item_by_name(name).value_or("");
  ASSERT_TRUE(view.document.load_string(text.c_str())) << text;
  view.package = view.document.child("package");
}

// "idref" or "idref:no" for each item of the spine.
std::vector<std::string> spine_of(const package_view& view) {
  std::vector<std::string> spine;
  for (pugi::xml_node ref : view.package.child("spine").children("itemref")) {
    std::string line = ref.attribute("idref").value();
    if (ref.attribute("linear")) line += std::string(":") + ref.attribute("linear").value();
    spine.push_back(line);
  }
  return spine;
}

// Type and href of each reference of the guide.
property_list guide_of(const package_view& view) {
  property_list guide;
  for (pugi::xml_node ref : view.package.child("guide").children("reference"))
    guide.emplace_back(ref.attribute("type").value(), ref.attribute("href").value());
  return guide;
}

// The schema.org properties of the package but the summary, in order.
property_list access_of(const package_view& view) {
  property_list access;
  for (pugi::xml_node meta : view.package.child("metadata").children("meta")) {
    const std::string property = meta.attribute("property").value();
    if (property.starts_with("schema:") && property != "schema:accessibilitySummary")
      access.emplace_back(property, meta.text().get());
  }
  return access;
}

std::string summary_of(const package_view& view) {
  return view.package.child("metadata")
      .find_child_by_attribute("meta", "property", "schema:accessibilitySummary")
      .text()
      .get();
}

property_list expected_access(bool visual, bool alternative_text) {
  property_list access = {{"schema:accessMode", "textual"}};
  if (visual) access.emplace_back("schema:accessMode", "visual");
  access.emplace_back("schema:accessModeSufficient", "textual");
  for (const char* feature : {"structuralNavigation", "tableOfContents", "readingOrder"})
    access.emplace_back("schema:accessibilityFeature", feature);
  if (alternative_text) access.emplace_back("schema:accessibilityFeature", "alternativeText");
  access.emplace_back("schema:accessibilityHazard", "none");
  return access;
}

// What every book of the program holds now: the contents page first but outside the linear
// order, the landmarks in the navigation document and the guide, the contents' style.
void expect_opens_on_its_text(const std::string& path) {
  package_view view;
  read_package(path, view);
  const std::vector<std::string> spine = spine_of(view);
  ASSERT_GE(spine.size(), 2u);
  EXPECT_EQ(spine[0], "nav:no");
  EXPECT_EQ(spine[1], "intro");
  EXPECT_EQ(guide_of(view), (property_list{{"toc", "nav.xhtml#toc"}, {"text", "intro.xhtml"}}));

  epub_reader reader(path);
  pugi::xml_document nav;
  ASSERT_TRUE(nav.load_string(reader.item_by_name("nav.xhtml").value_or("").c_str()));
  pugi::xml_node body = nav.child("html").child("body");
  property_list landmarks;
  for (pugi::xml_node item :
       body.find_child_by_attribute("nav", "epub:type", "landmarks").child("ol").children("li"))
    landmarks.emplace_back(item.child("a").attribute("epub:type").value(),
                           item.child("a").attribute("href").value());
  EXPECT_EQ(landmarks, (property_list{{"toc", "nav.xhtml#toc"}, {"bodymatter", "intro.xhtml"}}));
  EXPECT_STREQ(body.find_child_by_attribute("nav", "epub:type", "toc").attribute("id").value(),
               "toc");

  const std::string style = reader.item_by_name("style/stylesheet.css").value_or("");
  EXPECT_NE(style.find("nav ol {\n  list-style-type: none;"), std::string::npos) << style;
  EXPECT_NE(style.find("p.qorel-own-indent {\n  text-indent: 0;"), std::string::npos) << style;
}

class EpubBookShapes : public epub_folder_test {};

// Two volumes, the second without heading; pictures in a sentence, alone, wide by their width
// and one the site answers 404 for; a site-relative link, a fragment link that holds and one that
// does not; a paragraph the site indented. Downloaded, then updated twice (a chapter added, then
// nothing new): every time epubcheck passes it and the pages keep their form.
TEST_F(EpubBookShapes, IllustratedBookOfTwoVolumesPassesDownloadedAndUpdatedTwice) {
  fake_book book;
  book.id = "7600";
  book.title = "插图之书";
  book.info = "连载中";
  book.intro = "有图。";
  book.author = "某人";
  const std::string first_article =
      "<p>　　段落中间的插图<img src=\"/images/icon.png\" alt=\"笑\">之后继续的文字</p>"
      "<p><img src=\"/images/big.jpg\"></p>"
      "<p>宽图<img src=\"/images/icon.png\" width=\"800\" alt=\"宽\"></p>"
      "<p>见<a href=\"/page/1\">另一本书</a>与<a href=\"#note\">注</a>、<a "
      "href=\"#nowhere\">失效</a>。</p>"
      "<p id=\"note\">注：一。</p>"
      "<p><img src=\"/images/missing.png\" alt=\"缺图\"></p>";
  book.volumes.push_back({"第一卷",
                          {{"9601", "第1章 图文", first_article, {}, {}},
                           {"9602", "第2章", "<p>正文。</p>", {}, {}}}});
  book.volumes.push_back({std::nullopt, {{"9611", "第3章", "<p>无卷名。</p>", {}, {}}}});
  site.add_book(book);
  site.set_image("icon.png", {200, sample_png(), "image/png"});
  site.set_image("big.jpg", {200, sample_jpeg(2), "image/jpeg"});

  const std::string path = download("7600", "插图之书");
  ASSERT_TRUE(fs::exists(to_path(path))) << console.text();
  expect_clean_epubcheck(path);
  expect_opens_on_its_text(path);
  package_view view;
  read_package(path, view);
  // A picture without alt text: no claim of alternative text.
  EXPECT_EQ(access_of(view), expected_access(true, false));
  EXPECT_NE(summary_of(view).find("部分图片"), std::string::npos) << summary_of(view);

  // Read and closed at once: Windows cannot replace an open book, which the updates below do.
  const std::string page = epub_reader(path).item_by_name("chapter_1_1.xhtml").value_or("");
  std::string icon, big;
  for (const manifest_item& item : view_book(path).manifest) {
    if (item.media_type == "image/png" && item.href.starts_with("images/")) icon = item.href;
    if (item.media_type == "image/jpeg" && item.href.starts_with("images/")) big = item.href;
  }
  ASSERT_FALSE(icon.empty());
  ASSERT_FALSE(big.empty());
  for (const std::string& part :
       {"<p class=\"qorel-own-indent\">　　段落中间的插图<img src=\"" + icon +
            "\" alt=\"笑\"/>之后继续的文字</p>",
        "<p><img src=\"" + big + "\" alt=\"\" class=\"qorel-block-picture\"/></p>",
        "宽图<img src=\"" + icon + "\" width=\"800\" alt=\"宽\" class=\"qorel-block-picture\"/>",
        "见<a href=\"" + site.origin() +
            "/page/1\">另一本书</a>与<a href=\"#note\">注</a>、<a>失效</a>。",
        std::string("<p>缺图</p>")})
    EXPECT_NE(page.find(part), std::string::npos) << part << "\n" << page;

  // Grown by a chapter whose picture has alt text, then updated with nothing new.
  book.volumes[1].chapters.push_back(
      {"9612", "第4章", "<p>有说明的图<img src=\"/images/icon.png\" alt=\"图\"></p>", {}, {}});
  site.replace_book(book);
  for (int update = 1; update <= 2; ++update) {
    SCOPED_TRACE("update " + std::to_string(update));
    qorel_epub_update(to_path(path), update_from_menu());
    expect_clean_epubcheck(path);
    expect_opens_on_its_text(path);
    EXPECT_EQ(epub_reader(path).item_by_name("chapter_1_1.xhtml"), page)
        << "a reused page keeps its form";
    EXPECT_NE(epub_reader(path).item_by_name("chapter_2_2.xhtml").value_or("").find("有说明的图"),
              std::string::npos);
  }
}

// Every picture with alt text (the cover's is "Cover Image"), and a book without pictures at all
// (its cover no image): the features and modes say so.
TEST_F(EpubBookShapes, AccessModesFollowThePicturesOfTheBook) {
  struct access_case {
    const char* id;
    std::string cover;
    std::string article;
    bool visual;
    bool alternative_text;
  };
  const access_case cases[] = {
      {"7610", sample_jpeg(), "<p>图<img src=\"/images/icon.png\" alt=\"图\"></p>", true, true},
      {"7611", "<html>no image</html>", "<p>只有文字。</p>", false, false},
  };
  site.set_image("icon.png", {200, sample_png(), "image/png"});
  for (const access_case& c : cases) {
    SCOPED_TRACE(c.id);
    fake_book book;
    book.id = c.id;
    book.title = std::string("书") + c.id;
    book.info = "完结";
    book.intro = "短。";
    book.author = "某人";
    book.cover = c.cover;
    book.volumes.push_back({"卷", {{std::string(c.id) + "1", "第1章", c.article, {}, {}}}});
    site.add_book(book);
    const std::string path = download(c.id, book.title);
    ASSERT_TRUE(fs::exists(to_path(path))) << console.text();
    package_view view;
    read_package(path, view);
    EXPECT_EQ(access_of(view), expected_access(c.visual, c.alternative_text));
    EXPECT_FALSE(summary_of(view).empty());
    expect_clean_epubcheck(path);
  }
}

// A book as versions before these changes wrote it: the contents page linear, no landmarks, no
// accessibility metadata, a site-relative link and a dangling fragment link on a page, pictures
// without classes. The update reuses the page (no request for it) and writes the new form.
TEST_F(EpubBookShapes, UpdateOfABookOfAnOlderVersionWritesTheNewForm) {
  fake_book site_book;
  site_book.id = "7620";
  site_book.title = "旧书";
  site_book.info = "连载中";
  site_book.intro = "旧。";
  site_book.author = "某人";
  site_book.volumes.push_back(
      {"第一卷",
       {{"9621", "第1章", "<p>不该取回</p>", {}, {}}, {"9622", "第2章", "<p>新章。</p>", {}, {}}}});
  site.add_book(site_book);

  book_details details{"7620", page_url("7620"), "旧书", "某人", "旧。", sample_jpeg()};
  book_in_progress old =
      start_book(details, read_book_assets(), download_style(), id_record_text("7620"));
  const std::string picture = add_illustration(old, sample_png()).value_or("");
  ASSERT_FALSE(picture.empty());
  add_chapter(old, 1, 1, "第1章",
              "<p>　　旧文<img src=\"" + picture + "\" alt=\"\"/>接着</p><p><img src=\"" + picture +
                  "\" alt=\"\"/></p><p><a href=\"/page/1\">链接</a><a href=\"#gone\">坏</a></p>");
  end_volume(old, 1, "第一卷");
  epub_book old_form = finish_book(std::move(old));
  old_form.non_linear.clear();
  old_form.landmarks.clear();
  old_form.metadata.accessibility.reset();
  const std::string path = folder.file("旧书.epub");
  write_epub(old_form, path);
  {
    package_view before;
    read_package(path, before);
    ASSERT_EQ(spine_of(before)[0], "nav");
    ASSERT_TRUE(guide_of(before).empty());
  }

  qorel_epub_update(to_path(path), update_from_menu());
  std::vector<std::string> fetched;
  for (const auto& request : site.requests_to(fake_site::chapter_api_path))
    fetched.push_back(request.params.at("item_id"));
  EXPECT_EQ(fetched, std::vector<std::string>{"9622"});
  expect_clean_epubcheck(path);
  expect_opens_on_its_text(path);
  package_view view;
  read_package(path, view);
  EXPECT_EQ(access_of(view), expected_access(true, false));

  const std::string page = epub_reader(path).item_by_name("chapter_1_1.xhtml").value_or("");
  EXPECT_EQ(page.find("不该取回"), std::string::npos);
  for (const std::string& part :
       {"<p class=\"qorel-own-indent\">　　旧文<img src=\"" + picture + "\" alt=\"\"/>接着</p>",
        "<p><img src=\"" + picture + "\" alt=\"\" class=\"qorel-block-picture\"/></p>",
        "<a href=\"" + site.origin() + "/page/1\">链接</a><a>坏</a>"})
    EXPECT_NE(page.find(part), std::string::npos) << part << "\n" << page;
}

}  // namespace
}  // namespace qorel
