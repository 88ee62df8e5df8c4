// Books written by the writer pass the EPUB checker (epubcheck, a Java program).

#include <gtest/gtest.h>

#include "epub/epub_writer.h"
#include "epub/font_subset.h"
#include "epub/xhtml.h"
#include "epub_test_support.h"
#include "modes/book_font.h"
#include "test_system.h"

namespace qorel {
namespace {

using testing::read_bytes;
using testing::run_command;

// Passed to "java -jar" as well as looked for on disk, so it has to name an archive Java can open,
// not a shell script.
const char kEpubcheck[] = "/usr/bin/epubcheck";

std::string asset_file(const std::string& name) {
  return path_string(to_path(QOREL_SOURCE_DIR) / "assets" / name);
}
std::string asset(const std::string& name) { return read_bytes(asset_file(name)); }

epub_item chapter_page(const std::string& id, const std::string& title, const std::string& html) {
  xhtml_page page;
  page.title = title;
  page.stylesheet_hrefs = {"style/page_styles.css", "style/stylesheet.css"};
  // The title is plain text and is escaped here, so the "&" and "<" of "A&B <下>" can't start an
  // entity or a tag; the site markup goes through to_xhtml_fragment instead.
  page.body_markup =
      "<h2 class=\"titlecss\">" + escape_xml_text(title) + "</h2>" + to_xhtml_fragment(html);
  return {id, id + ".xhtml", "application/xhtml+xml", xhtml_document(page), ""};
}

// The sample book with the real font and style sheets, chapter pages made from sloppy site
// markup (compressed as they are made), landmarks and accessibility metadata.
epub_book representative_book() {
  book_characters characters;
  // The font is cut to this literal, not to the pages below: a new character in a page gets a
  // glyph only if it is added here too.
  characters.add_text("第二章 A&B <下>他说：“走” 留下未闭合 & 段落红链接第三章一二三断链站内");
  const std::string font_subset_for_sample =
      font_face(book_font_source(), book_font_face_name).subset(characters);
  epub_book book = testing::sample_epub("");
  // Items are matched by id and changed in place, which keeps their order; an item whose id
  // matches none keeps its sample content.
  for (epub_item& item : book.items) {
    if (item.id == "font") item.data = font_subset_for_sample;
    if (item.id == "style_nav1") item.data = asset("page_styles.css");
    if (item.id == "style_nav2") item.data = asset("stylesheet.css");
    if (item.id == "chapter_1_2") {
      item =
          chapter_page("chapter_1_2", "第二章 A&B <下>",
                       "<p class=\"x\" idx=\"1\" onclick=\"go()\">　　他说：&ldquo;走&rdquo;&nbsp;"
                       "&amp; 留<br>下<script>evil()</script><p>未闭合 & 段落"
                       "<img src=\"http://img.example/a.png\"><o:p></o:p>"
                       "<font color=red>红</font><a href=\"javascript:x()\">链接</a>");
    }
    if (item.id == "chapter_1_3") {
      // "#gone" matches no id in this markup, and "/page/1" is a path on the site.
      item = chapter_page("chapter_1_3", "第三章",
                          "<p>　　一</p>\n<p>二</p><div><span>三</span></div>"
                          "<a href=\"#gone\">断链</a><a href=\"/page/1\">站内</a>");
    }
    // Comes last in the loop, so that it works on the replaced data.
    deflate_item(item);
  }
  // Opened on the intro page, the contents in the menu; what libraries read of access to it.
  book.non_linear = {"nav"};
  book.landmarks = {{"toc", "目录", "nav.xhtml#toc"}, {"bodymatter", "正文", "intro.xhtml"}};
  book.metadata.accessibility = epub_accessibility{true, false, "正文为文字，附有目录。"};
  return book;
}

TEST(Epubcheck, RepresentativeBookPassesWithoutErrorsOrWarnings) {
  // Has to precede the check below, which would fail on Windows.
  QOREL_SKIP_ON_WINDOWS("epubcheck is a Java program of Debian's");
  ASSERT_TRUE(fs::exists(kEpubcheck))
      << kEpubcheck << " is missing: install the Debian package epubcheck (scripts/install-deps)";
  testing::scratch_folder folder;
  std::string path = folder.file("book.epub");
  write_epub(representative_book(), path);

  // Standard error is joined to the output so that the checker's messages reach the report.
  auto [report, status] =
      run_command(std::string("java -jar ") + kEpubcheck + " '" + path + "' 2>&1");
  EXPECT_EQ(status, 0) << report;
  EXPECT_EQ(report.find("ERROR"), std::string::npos) << report;
  // Warnings alone leave epubcheck's exit status at 0, so only this search catches them; it is
  // case-sensitive, so a summary such as "0 warnings" doesn't match.
  EXPECT_EQ(report.find("WARNING"), std::string::npos) << report;
}

}  // namespace
}  // namespace qorel
