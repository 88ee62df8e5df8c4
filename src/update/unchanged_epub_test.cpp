/*
 * Tests how an unchanged EPUB book is recognised, first directly, on small books built here page
 * by page, then through the whole update, on a book downloaded from a fake site. The direct cases
 * vary one stored page against a fixed directory and expect a plain yes or no. The update runs
 * judge by counts, console text, file bytes and requests, so each needs the download first and
 * measures only what comes after it.
 */
#include "update/unchanged_epub.h"

#include <gtest/gtest.h>

#include "epub/epub_reader.h"
#include "epub/epub_writer.h"
#include "epub_test_support.h"
#include "formats/chapter_page.h"
#include "qorel_epub_test_support.h"
#include "update/epub_update.h"

namespace qorel {
namespace {

using namespace testing;

// A stored page as the program writes it, with `head_padding` bytes of style in its head.
std::string stored_page(const std::string& heading_line, std::size_t head_padding = 0) {
  // The padding comes before the body, so 9000 bytes of it push the heading past the 1024 bytes
  // that are read first and force the whole page to be read.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html>\n<html "
         "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title><style>" +
         std::string(head_padding, ' ') + "</style></head>\n<body>\n" + heading_line +
         "\n<p>正文</p>\n</body>\n</html>\n";
}

// A book of one volume holding `pages` as chapter_1_1.xhtml, chapter_1_2.xhtml, ...
std::string book_of(const scratch_folder& folder, const std::vector<std::string>& pages) {
  epub_book book = sample_epub();
  // The sample's own chapters go, and the spine and contents are reset with them, so that neither
  // refers to a removed item.
  std::erase_if(book.items, [](const epub_item& item) { return item.id.starts_with("chapter"); });
  book.spine = {"nav", "intro"};
  book.toc = {{"简介", "intro.xhtml", "intro", {}}};
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // Positions count from 1, as in `every_page_reusable`: `pages[0]` becomes the page of volume
    // 1, position 1.
    const std::string name = chapter_file_name(1, static_cast<int>(i) + 1);
    // Goes in before the last two items, which stay last; the sample must therefore keep at least
    // two items once its chapters are gone.
    book.items.insert(book.items.end() - 2,
                      {"chapter" + std::to_string(i), name, "application/xhtml+xml", pages[i], ""});
    book.spine.push_back("chapter" + std::to_string(i));
  }
  std::string path = folder.file("book.epub");
  write_epub(book, path);
  return path;
}

TEST(EveryPageReusable, HoldsOnlyWhenEachEntryFindsItsPageByPlaceAndHeading) {
  const scratch_folder folder("unchanged-epub");
  const std::vector<chapter_entry> directory = {{"第1章 出发", "/reader/1"},
                                                {"第2章 何处?", "/reader/2"}};
  const std::string first = stored_page(chapter_heading("第1章 出发"));
  const std::string second = stored_page(chapter_heading("第2章 何处?"));
  // The second page differs from case to case. "第2章何处?" passes because keys drop blanks. The
  // heading across two lines fails although keys drop line breaks too, so it is turned down before
  // any keys are compared.
  const struct {
    const char* what;
    std::vector<std::string> pages;
    bool reusable;
  } cases[] = {
      {"the book as written", {first, second}, true},
      {"a heading past the start that is read first",
       {first, stored_page(chapter_heading("第2章 何处?"), 9000)},
       true},
      {"blanks placed otherwise", {first, stored_page("<h2 class=\"t\">第2章何处?</h2>")}, true},
      {"another chapter's heading", {first, stored_page(chapter_heading("第2章 别处"))}, false},
      {"another chapter's heading past the start",
       {first, stored_page(chapter_heading("第2章 别处"), 9000)},
       false},
      {"a heading across two lines", {first, stored_page("<h2>第2章 何处?\n</h2>")}, false},
      {"no heading", {first, stored_page("")}, false},
      {"a page missing", {first}, false},
      {"a page the update cannot take apart",
       {first, "<html><body class=\"x\"><h2>第2章 何处?</h2>"},
       false},
  };
  for (const auto& c : cases) {
    epub_reader book(book_of(folder, c.pages));
    // One section, counted as volume 1, which matches the file names `book_of` gives.
    EXPECT_EQ(every_page_reusable(book, {{{std::nullopt, directory}}}), c.reusable) << c.what;
  }
}

class UnchangedEpubUpdate : public epub_folder_test {};

// On the command line an unchanged book is found before it is rebuilt: it is not written, and
// what is printed of its chapters and counted is what the rebuild printed and counted.
TEST_F(UnchangedEpubUpdate, PrintsAndCountsWhatTheRebuildDidAndLeavesTheBook) {
  const std::string path = download("7001", "测试之书");
  // The rebuild in the dialogue, for its chapter lines.
  qorel_epub_update(to_path(path), update_from_menu());
  const std::string before = console.text();
  // The last match is taken because the console text also holds everything printed before the
  // rebuild.
  const std::size_t rebuilt_from = before.rfind("第一卷");
  ASSERT_NE(rebuilt_from, std::string::npos) << before;
  // Stops short of the last chapter's line, which is checked at the end together with the closing
  // message.
  const std::string chapter_lines =
      before.substr(rebuilt_from, before.rfind("已获取 第6章 启程\n") - rebuilt_from);
  // Read after the rebuild in the dialogue, so that a difference can only come from the unattended
  // run.
  const std::string bytes = read_bytes(path);

  update_options unattended = update_from_menu();
  unattended.kind = update_kind::unattended;
  const book_report report = qorel_epub_update(to_path(path), unattended);
  EXPECT_EQ(report.status, book_status::unchanged);
  EXPECT_EQ(report.reused, 6u);
  EXPECT_EQ(report.fetched, 0u);
  EXPECT_EQ(report.chapters, 6u);
  EXPECT_EQ(read_bytes(path), bytes);
  // The console text keeps growing; cutting off the length of `before` leaves what the second run
  // printed.
  const std::string shown = console.text().substr(before.size());
  ASSERT_TRUE(shown.starts_with("正在更新: 测试之书.epub\n")) << shown;
  // Skips the line naming the book, then compares as many bytes as the rebuild's chapter lines
  // have.
  EXPECT_EQ(shown.substr(shown.find('\n') + 1, chapter_lines.size()), chapter_lines) << shown;
  EXPECT_TRUE(shown.ends_with("已获取 第6章 启程\n测试之书 已是最新，不需要更新。\n")) << shown;
}

// A chapter whose title changed on the site is fetched, and the book is rebuilt.
TEST_F(UnchangedEpubUpdate, ABookWhoseDirectoryChangedIsRebuilt) {
  const std::string path = download("7001", "测试之书");
  // The download has already asked for chapters, so the requests are compared as a difference.
  const std::size_t requests = site.requests_to(fake_site::chapter_api_path).size();
  fake_book renamed = sample_book();
  // Changed after the download: the stored sixth page still has the old heading, whose key no
  // longer equals that of the new link text.
  renamed.volumes[1].chapters.back().title = "第6章 新的结尾";
  site.replace_book(renamed);
  update_options unattended = update_from_menu();
  unattended.kind = update_kind::unattended;
  const book_report report = qorel_epub_update(to_path(path), unattended);
  EXPECT_EQ(report.status, book_status::complete);
  // Five pages kept and one fetched make up the six chapters; a single renamed title does not cost
  // the others their pages.
  EXPECT_EQ(report.reused, 5u);
  EXPECT_EQ(report.fetched, 1u);
  EXPECT_EQ(site.requests_to(fake_site::chapter_api_path).size(), requests + 1);
  EXPECT_NE(console.text().find("已获取 第6章 新的结尾"), std::string::npos);
}

}  // namespace
}  // namespace qorel
