#include "update/epub_update.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "epub/book_uuid.h"
#include "epub/epub_reader.h"
#include "epub/epub_writer.h"
#include "failing_files.h"
#include "modes/epub_layout.h"
#include "platform/console.h"
#include "qorel_epub_test_support.h"
#include "update/qorel_update.h"

namespace qorel {
namespace {

// The shared fixture, fake site and book reading of the EPUB tests.
using namespace testing;

constexpr const char* kApi = testing::fake_site::chapter_api_path;

class EpubUpdate : public testing::epub_folder_test {
 protected:
  // Chapter ids the content API was asked for since the last call.
  std::vector<std::string> fetched_since_last() {
    std::vector<std::string> ids;
    auto requests = site.requests_to(kApi);
    for (std::size_t i = seen_; i < requests.size(); ++i)
      ids.push_back(requests[i].params["item_id"]);
    seen_ = requests.size();
    return ids;
  }

  // The text of the heading and of the first paragraph of every chapter page of the book.
  std::vector<std::pair<std::string, std::string>> headings_and_first_lines(
      const std::string& path) {
    std::vector<std::pair<std::string, std::string>> pages;
    epub_reader reader(path);
    for (const std::string& name : chapter_pages(view_book(path))) {
      pugi::xml_document page;
      EXPECT_TRUE(page.load_string(reader.item_by_name(name).value_or("").c_str())) << name;
      pugi::xml_node body = page.child("html").child("body");
      pages.emplace_back(body.child("h2").text().get(), body.child("p").text().get());
    }
    return pages;
  }

  std::size_t seen_ = 0;
};

TEST_F(EpubUpdate, UnchangedBookIsRebuiltWithoutASingleChapterRequest) {
  fake_book book = testing::generated_book("7400", 4, 9400);
  book.cover = testing::sample_jpeg();
  book.volumes[0].chapters[1].title = "第2章 何处?";
  site.add_book(book);
  std::string path = download("7400", book.title);
  ASSERT_EQ(fetched_since_last().size(), 4u);
  epub_reader before(path);
  std::string old_page = before.item_by_name("chapter_1_3.xhtml").value_or("");
  before.close();

  qorel_epub_update(to_path(path), update_from_menu());
  EXPECT_TRUE(fetched_since_last().empty());
  EXPECT_TRUE(console.text().ends_with(
      "已获取 第4章 无题\n共 4 章：获取 0 章，沿用 4 章，跳过 0 章\n文件已保存！更新结束！\n"))
      << console.text();

  book_view view = view_book(path);
  EXPECT_EQ(chapter_pages(view),
            (std::vector<std::string>{"chapter_1_1.xhtml", "chapter_1_2.xhtml", "chapter_1_3.xhtml",
                                      "chapter_1_4.xhtml"}));
  // The update's differences: font media type, id record last, titles as the link gives them.
  EXPECT_EQ(view.manifest[2].href, "fonts/HarmonyOS_Sans_SC_Regular.ttf");
  EXPECT_EQ(view.manifest[2].media_type, "application/x-font-ttf");
  EXPECT_EQ(view.manifest.back().href, "metadata.yaml");
  EXPECT_EQ(view.toc[1].title, "正文");
  EXPECT_EQ(view.toc[3].title, "第2章 何处?");
  epub_reader after(path);
  EXPECT_EQ(after.item_by_id("yaml"), "qrid: '7400'\n");
  EXPECT_EQ(after.item_by_name("chapter_1_3.xhtml"), old_page);

  if (const auto check = expect_clean_epubcheck(path)) {
    // What epubcheck says of the font's media type, for the record of this test's run.
    std::cout << "[ epubcheck on the rebuilt book ]\n" << check->output;
  }
}

// The request's options go inside the book, and its update keeps them there; a book without
// options holds the id record of earlier versions.
TEST_F(EpubUpdate, TheBooksOptionsGoInsideItAndStayThroughItsUpdate) {
  site.add_book(testing::generated_book("7400", 3, 9400));
  download_request request = epub_request("7400");
  request.options.convert = "s2t";
  qorel_epub(request, folders());
  // The book's title is converted with it.
  const std::string path = folder.file("生成之書7400.epub");
  const auto recorded = [&path] {
    epub_reader book(path);
    return read_id_record(book.item_by_id("yaml").value_or("")).options;
  };
  const recorded_options options = {{"convert", "s2t"}};
  EXPECT_EQ(recorded(), options);
  // Chapters the update reuses, and one it fetches.
  fetched_since_last();
  site.replace_book(testing::generated_book("7400", 4, 9400));
  qorel_epub_update(to_path(path), update_from_menu());
  EXPECT_EQ(fetched_since_last(), std::vector<std::string>{"9403"});
  EXPECT_EQ(recorded(), options);
}

TEST_F(EpubUpdate, FetchesOnlyWhatTheOldBookCannotGive) {
  struct change_case {
    const char* name;
    int old_count;
    std::vector<std::string> new_titles;  // empty: the generated titles
    std::vector<std::string> fetched;
  };
  // Ten chapters grow to twelve: only positions 11 and 12 are fetched. A chapter inserted at
  // position 2: every later heading no longer matches its place, so those places are fetched.
  const std::vector<change_case> cases = {
      {"grown from 10 to 12", 10, {}, {"9510", "9511"}},
      {"chapter inserted at 2",
       5,
       {"第1章 无题", "插入的章节", "第2章 无题", "第3章 无题", "第4章 无题", "第5章 无题"},
       {"9599", "9501", "9502", "9503", "9504"}},
  };
  for (const change_case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_book old_book = generated_book("7500", c.old_count, 9500);
    site.replace_book(old_book);
    std::string path = download("7500", old_book.title);
    fetched_since_last();

    fake_book new_book = generated_book("7500", 12, 9500);
    if (!c.new_titles.empty()) {
      new_book = old_book;
      auto& chapters = new_book.volumes[0].chapters;
      chapters.insert(chapters.begin() + 1,
                      fake_chapter{"9599", "插入的章节", "<p>插入的章节</p><p>新</p>", {}, {}});
    }
    site.replace_book(new_book);
    qorel_epub_update(to_path(path), update_from_menu());
    EXPECT_EQ(fetched_since_last(), c.fetched);

    // Every page's text belongs to the chapter its heading names.
    auto pages = headings_and_first_lines(path);
    ASSERT_EQ(pages.size(), new_book.volumes[0].chapters.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      EXPECT_EQ(pages[i].first, new_book.volumes[0].chapters[i].title);
      EXPECT_EQ(pages[i].second, pages[i].first);
    }
    fs::remove(to_path(path));
  }
}

// An old book made by hand, with pages the update must reuse, repair or refetch.
// The site's markup places blanks and line breaks in a chapter's link as it likes: a link that
// differs from the page's heading only in them names the same chapter, and its page is reused.
TEST_F(EpubUpdate, LinkDifferingFromTheHeadingOnlyInBlanksReusesThePage) {
  fake_book book = generated_book("7450", 3, 9450);
  site.add_book(book);
  const std::string path = download("7450", book.title);
  ASSERT_EQ(fetched_since_last().size(), 3u) << console.text();

  book.volumes[0].chapters[0].title = "第1章无题";
  book.volumes[0].chapters[1].title = " 第2章 \t 无题";
  book.volumes[0].chapters[2].title = "第3章\n无题";
  site.replace_book(book);
  qorel_epub_update(to_path(path), update_from_menu());
  EXPECT_EQ(fetched_since_last(), std::vector<std::string>{}) << console.text();
  EXPECT_NE(console.text().find("共 3 章：获取 0 章，沿用 3 章，跳过 0 章"), std::string::npos)
      << console.text();
}

TEST_F(EpubUpdate, ReusesMatchingPagesWithoutTheirHeadingsAndRepairsBrokenOnes) {
  book_details details{"7001", page_url("7001"), "测试之书", "作者", "简介", "cover"};
  book_in_progress old = start_book(details, read_book_assets(), download_style(),
                                    id_record_text("7001", /*as_number=*/true));
  // Heading with other attributes, and a heading that spans two lines (which stays).
  add_chapter(old, 1, 1, "不用", "");
  old.book.items.back().data =
      "<?xml version=\"1.0\"?><html><head><title>x</title></head>\n<body><h2 id=\"a\">第1章 "
      "出发</h2><p>旧文一</p>\n<h2>跨\n行</h2></body></html>";
  old.book.items.back().deflated.reset();
  add_chapter(old, 1, 2, "另一章", "<p>不该出现</p>");  // names another chapter: fetched
  add_chapter(old, 1, 3, "第3章 城门", "<p>旧文三 &nbsp; <br></p>");  // broken: repaired
  end_volume(old, 1, "第一卷 起始");
  std::string path = folder.file("old.epub");
  write_epub(finish_book(std::move(old)), path);

  qorel_epub_update(to_path(path), update_from_menu(std::nullopt));
  EXPECT_EQ(fetched_since_last(), (std::vector<std::string>{"8002", "8011", "8012", "8013"}));
  for (const auto& request : site.requests_to(kApi)) EXPECT_FALSE(request.user_agent);

  epub_reader reader(path);
  EXPECT_EQ(reader.item_by_id("yaml"), "qrid: 7001\n");
  std::string first = reader.item_by_name("chapter_1_1.xhtml").value_or("");
  EXPECT_NE(first.find("<body><h2 class=\"titlecss\">第1章 出发</h2><p>旧文一</p>\n<h2>跨\n行</h2>"
                       "</body>"),
            std::string::npos)
      << first;
  std::string second = reader.item_by_name("chapter_1_2.xhtml").value_or("");
  EXPECT_EQ(second.find("不该出现"), std::string::npos);
  EXPECT_NE(second.find("道路很长。"), std::string::npos);
  pugi::xml_document third;
  std::string third_page = reader.item_by_name("chapter_1_3.xhtml").value_or("");
  EXPECT_TRUE(third.load_string(third_page.c_str())) << third_page;
  EXPECT_NE(third_page.find("旧文三"), std::string::npos);
}

// A book of one volume without heading and with illustrations, downloaded, then grown by a
// chapter with a new illustration: the update copies the old book's pictures (no request for
// them), fetches only the new one, keeps the alt text of the picture that was never had, and
// names the volume after the book again.
TEST_F(EpubUpdate, BookWithoutVolumeHeadingKeepsItsIllustrations) {
  fake_book book = book_builder("7350", "竹影")
                       .info("完结")
                       .intro("短篇。")
                       .author("某人")
                       .volume(std::nullopt)
                       .chapter_markup("9351", "春",
                                       "<p>前<img src=\"/images/a.png\" alt=\"竹\">后<img "
                                       "src=\"/images/gone.png\" alt=\"地图\"></p>")
                       .chapter("9352", "夏", {"无图"})
                       .build();
  site.add_book(book);
  site.set_image("a.png", {200, sample_png(), "image/png"});
  site.set_image("b.jpg", {200, sample_jpeg(2), "image/jpeg"});
  std::string path = download("7350", "竹影");
  ASSERT_TRUE(std::filesystem::exists(to_path(path))) << console.text();
  ASSERT_EQ(site.requests_to("/images/a.png").size(), 1u);
  std::size_t gone_requests = site.requests_to("/images/gone.png").size();

  book.volumes[0].chapters.push_back(
      {"9353", "秋", "<p><img src=\"" + site.origin() + "/images/b.jpg\" alt=\"枫\"></p>", {}, {}});
  site.replace_book(book);
  fetched_since_last();
  std::size_t printed = console.text().size();
  qorel_epub_update(to_path(path), update_from_menu());
  std::string said = console.text().substr(printed);
  EXPECT_NE(said.find("竹影\n"), std::string::npos) << said;
  EXPECT_TRUE(said.ends_with("文件已保存！更新结束！\n")) << said;
  EXPECT_EQ(fetched_since_last(), std::vector<std::string>{"9353"});
  EXPECT_EQ(site.requests_to("/images/a.png").size(), 1u);
  EXPECT_EQ(site.requests_to("/images/gone.png").size(), gone_requests);
  EXPECT_EQ(site.requests_to("/images/b.jpg").size(), 1u);

  book_view view = view_book(path);
  EXPECT_EQ(view.toc[1], (toc_line{0, "竹影", "chapter_1_1.xhtml"}));
  std::map<std::string, std::string> pictures;  // media type -> file name
  for (const manifest_item& item : view.manifest)
    if (item.href.starts_with("images/")) pictures[item.media_type] = item.href;
  ASSERT_EQ(pictures.size(), 2u);
  epub_reader reader(path);
  EXPECT_EQ(reader.item_by_name(pictures["image/png"]), sample_png());
  EXPECT_EQ(reader.item_by_name(pictures["image/jpeg"]), sample_jpeg(2));
  std::string first = reader.item_by_name("chapter_1_1.xhtml").value_or("");
  EXPECT_NE(first.find("<p>前<img src=\"" + pictures["image/png"] + "\" alt=\"竹\"/>后地图</p>"),
            std::string::npos)
      << first;
  std::string third = reader.item_by_name("chapter_1_3.xhtml").value_or("");
  EXPECT_NE(third.find("<img src=\"" + pictures["image/jpeg"] +
                       "\" alt=\"枫\" class=\"qorel-block-picture\"/>"),
            std::string::npos)
      << third;

  expect_clean_epubcheck(path);
}

// Every download and update of a book carries the same UUID, derived from its book page address;
// an update keeps a UUID the book already has and replaces an identifier that is none.
TEST_F(EpubUpdate, IdentifierIsTheSameUuidOnEveryDownloadAndUpdate) {
  const std::string derived = address_uuid_urn(page_url("7001"));
  std::string path = download("7001", "测试之书");
  EXPECT_EQ(view_book(path).metadata["dc:identifier"], derived);
  std::filesystem::remove(path);
  path = download("7001", "测试之书");
  EXPECT_EQ(view_book(path).metadata["dc:identifier"], derived);
  qorel_epub_update(to_path(path), update_from_menu());
  EXPECT_EQ(view_book(path).metadata["dc:identifier"], derived);

  struct identifier_case {
    std::string old_identifier;
    std::string new_identifier;
  };
  const identifier_case cases[] = {
      {"urn:uuid:0b5c3f1e-8d2a-4c6b-9e7f-1a2b3c4d5e6f",
       "urn:uuid:0b5c3f1e-8d2a-4c6b-9e7f-1a2b3c4d5e6f"},
      {"urn:qorel:book:7001", derived},
  };
  for (const identifier_case& c : cases) {
    SCOPED_TRACE(c.old_identifier);
    book_details details{"7001", page_url("7001"), "测试之书",      "作者",
                         "简介", sample_jpeg(),    c.old_identifier};
    book_in_progress old =
        start_book(details, read_book_assets(), download_style(), id_record_text("7001"));
    std::string old_path = folder.file("old.epub");
    write_epub(finish_book(std::move(old)), old_path);
    ASSERT_EQ(view_book(old_path).metadata["dc:identifier"], c.old_identifier);
    qorel_epub_update(to_path(old_path), update_from_menu());
    EXPECT_EQ(view_book(old_path).metadata["dc:identifier"], c.new_identifier);
  }
}

TEST_F(EpubUpdate, BookWithoutIdRecordIsLeftUntouched) {
  epub_book foreign = testing::sample_epub("not really a font");
  std::erase_if(foreign.items, [](const epub_item& item) { return item.id == "yaml"; });
  std::string path = folder.file("foreign.epub");
  write_epub(foreign, path);
  std::string bytes = read_bytes(path);

  qorel_epub_update(to_path(path), update_from_menu());
  EXPECT_EQ(console.text(), "当前仅支持更新2.10版本及以上下载的epub小说\n");
  EXPECT_EQ(read_bytes(path), bytes);
  EXPECT_TRUE(site.requests().empty());
}

// Four books in the batch folder: one that Ctrl+C interrupts, one that is no EPUB at all, and
// two that update. The order is the folder's, so each book is checked by what became of it.
TEST_F(EpubUpdate, BatchGoesOnAfterAnInterruptAndAfterABrokenBook) {
  fs::create_directory(folder.path() / to_path("epub更新"));
  const std::vector<std::string> ids = {"7601", "7602", "7603"};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    fake_book book = generated_book(ids[i], 3, 9600 + 10 * static_cast<long>(i));
    site.add_book(book);
    std::string path = download(ids[i], book.title);
    fs::rename(to_path(path), folder.path() / to_path("epub更新/" + ids[i] + ".epub"));
  }
  testing::write_file(folder.file("epub更新/broken.epub"), "no zip here");
  testing::write_file(folder.file("epub更新/notes.txt"), "not a book");
  // Book 7602 grew a chapter, whose fetch meets Ctrl+C.
  site.replace_book(generated_book("7602", 4, 9610));
  site.script_chapter("9613", {api_fault::interrupt});
  std::string interrupted = read_bytes(folder.file("epub更新/7602.epub"));
  std::size_t printed = console.text().size();

  console.answer("");
  epub_batch_update("test-agent", folders(), site_endpoints);
  std::string said = console.text().substr(printed);
  EXPECT_TRUE(
      said.starts_with("EPUB更新模式处于测试阶段，如发现问题请及时反馈。\n请在程序目录下”epub更新“"
                       "文件夹内放入需更新的epub文件\n按 Enter 键继续..."))
      << said;
  EXPECT_NE(said.find("已获取 第3章 无题\n发生异常: \n\n"), std::string::npos) << said;
  EXPECT_EQ(read_bytes(folder.file("epub更新/7602.epub")), interrupted);
  // A file that is no EPUB book is the user's file problem, said so in red; the batch goes on.
  EXPECT_NE(said.find("正在更新: broken.epub\n不是可读取的EPUB文件：broken.epub\n"),
            std::string::npos)
      << said;
  EXPECT_NE(
      console.raw().find(std::string(sgr_start(colour::red)) + "不是可读取的EPUB文件：broken.epub"),
      std::string::npos);
  EXPECT_EQ(said.find("发生错误"), std::string::npos) << said;
  EXPECT_EQ(said.find("notes.txt"), std::string::npos);
  EXPECT_EQ(testing::occurrences(said, "文件已保存！更新结束！"), 2u);
  for (const char* id : {"7601", "7603"}) {
    book_view view = view_book(folder.file(std::string("epub更新/") + id + ".epub"));
    EXPECT_EQ(view.manifest.back().href, "metadata.yaml") << id;
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.path() / to_path("epub更新")))
    names.push_back(path_string(entry.path().filename()));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"7601.epub", "7602.epub", "7603.epub", "broken.epub",
                                             "notes.txt"}));
}

TEST_F(EpubUpdate, EmptyBatchFolderSaysSoAndAFileInItsPlaceIsReported) {
  console.answer("");
  epub_batch_update(std::nullopt, folders(), site_endpoints);
  EXPECT_TRUE(console.text().ends_with("按 Enter 键继续...\n没有可更新的文件\n")) << console.text();
  EXPECT_TRUE(fs::is_directory(folder.path() / to_path("epub更新")));

  fs::remove(folder.path() / to_path("epub更新"));
  testing::write_file(folder.file("epub更新"), "a file, not a folder");
  testing::scripted_console script;
  script.answer("");
  epub_batch_update(std::nullopt, folders(), site_endpoints);
  EXPECT_NE(script.raw().find(std::string(sgr_start(colour::red)) + "无法读取“epub更新”文件夹："),
            std::string::npos)
      << script.text();
  EXPECT_EQ(read_bytes(folder.file("epub更新")), "a file, not a folder");
}

// The update reads the book page without its information line.
TEST_F(EpubUpdate, PageWithoutInformationLineStillUpdates) {
  fake_book book = generated_book("7700", 2, 9700);
  site.add_book(book);
  std::string path = download("7700", book.title);
  book.dropped.insert(testing::page_element::info);
  book.volumes[0].chapters.push_back({"9799", "第3章 新", "<p>第3章 新</p>", {}, {}});
  site.replace_book(book);
  fetched_since_last();

  qorel_epub_update(to_path(path), update_from_menu());
  EXPECT_EQ(fetched_since_last(), std::vector<std::string>{"9799"});
  EXPECT_TRUE(console.text().ends_with(
      "已获取 第3章 新\n共 3 章：获取 1 章，沿用 2 章，跳过 0 章\n文件已保存！更新结束！\n"))
      << console.text();
}

// An entry whose link holds no chapter id costs that chapter only, whatever the link lacks: the
// old book's page at its place, under its heading, is kept; a new entry is skipped and named;
// every other chapter is reused or fetched and the book is written. A link that is only a query
// or a fragment points at the book page, whose id is no chapter's: nothing is asked for it.
TEST_F(EpubUpdate, EntryWithoutChapterIdCostsThatChapterOnly) {
  const fake_book book = generated_book("7800", 3, 9800);
  site.add_book(book);
  const std::string path = download("7800", book.title);
  const std::string bytes = read_bytes(path);
  const std::string held_page = epub_reader(path).item_by_name("chapter_1_2.xhtml").value_or("");
  ASSERT_FALSE(held_page.empty());
  fetched_since_last();
  const char* const hrefs[] = {"", "/about", "/reader/", "?from=directory", "#top"};
  for (std::size_t i = 0; i < std::size(hrefs); ++i) {
    const char* href = hrefs[i];
    SCOPED_TRACE(std::string("link \"") + href + "\"");
    testing::write_file(path, bytes);
    fake_book grown = book;
    grown.volumes[0].chapters[1].href = href;  // held by the old book
    grown.volumes[0].chapters.push_back({"9898", "第4章 失链", "<p>第4章 失链</p>", href, {}});
    // A new id each time: the chapter store keeps what a partial update fetched.
    const std::string new_id = std::to_string(9900 + i);
    grown.volumes[0].chapters.push_back({new_id, "第5章 新", "<p>第5章 新</p>", {}, {}});
    site.replace_book(grown);
    const std::size_t printed = console.text().size();

    const book_report report = qorel_epub_update(to_path(path), update_from_menu());
    const std::string said = console.text().substr(printed);
    EXPECT_EQ(fetched_since_last(), std::vector<std::string>{new_id});
    EXPECT_EQ(report.status, book_status::partial);
    EXPECT_EQ(report.reused, 3u);
    EXPECT_EQ(report.fetched, 1u);
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped[0].id, "");
    EXPECT_EQ(report.skipped[0].title, "第4章 失链");
    EXPECT_NE(
        said.find("已获取 第3章 无题\n发生异常: 章节链接中没有章节号: 第4章 失链 " +
                  std::string(href) + "\n无法获取章节内容: 第4章 失链，跳过。\n已获取 第5章 新\n"),
        std::string::npos)
        << said;
    EXPECT_TRUE(said.ends_with("文件已保存！更新结束！\n")) << said;

    EXPECT_EQ(chapter_pages(view_book(path)),
              (std::vector<std::string>{"chapter_1_1.xhtml", "chapter_1_2.xhtml",
                                        "chapter_1_3.xhtml", "chapter_1_5.xhtml"}));
    epub_reader reader(path);
    EXPECT_EQ(reader.item_by_name("chapter_1_2.xhtml"), held_page);
    EXPECT_NE(reader.item_by_name("chapter_1_5.xhtml").value_or("").find("第5章 新"),
              std::string::npos);
  }
}

TEST_F(EpubUpdate, SiteOrDiskFailureIsReportedAsSuchAndLeavesTheBook) {
  site.add_book(testing::generated_book("7400", 3, 9400));
  const std::string path = download("7400", "生成之书7400");
  const std::string bytes = read_bytes(path);
  const struct {
    const char* name;
    bool site_gone;
    failing_files::step failing;
    const char* cause;
  } cases[] = {
      {"site cannot be reached", true, failing_files::step::none, "无法连接到小说网站："},
      {"book cannot be written", false, failing_files::step::write, "无法写入书籍，更新未开始："},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t printed_before = console.raw().size();
    fetched_since_last();
    book_report report;
    {
      update_options options = update_from_menu();
      if (c.site_gone) {
        const fake_site gone;
        options.site = gone.endpoint_settings();
      }  // stopped here: nothing answers at its port
      failing_files disk(c.failing);
      report = qorel_epub_update(to_path(path), options);
    }
    const std::string said = console.raw().substr(printed_before);
    EXPECT_NE(said.find(std::string(sgr_start(colour::red)) + c.cause), std::string::npos) << said;
    EXPECT_NE(said.find(std::string(sgr_start(colour::red)) + "更新失败"), std::string::npos);
    EXPECT_EQ(said.find("发生错误"), std::string::npos);
    EXPECT_EQ(report.status, book_status::failed);
    EXPECT_EQ(report.book_id, "7400");
    EXPECT_TRUE(fetched_since_last().empty());
    EXPECT_EQ(read_bytes(path), bytes);
  }
}

}  // namespace
}  // namespace qorel
