// Every chapter loop takes a stored chapter from the chapter store instead of requesting it, and
// shows it exactly as a fetched one: the five download modes, the text update and the EPUB
// update. The store of a book saved complete, or found up to date by an update, is removed; a
// skipped chapter keeps it. An entry without an article is discarded and its chapter fetched.

#include <gtest/gtest.h>

#include <functional>

#include "epub/epub_reader.h"
#include "modes/qorel_batch.h"
#include "modes/qorel_chapter.h"
#include "modes/qorel_debug.h"
#include "modes/qorel_epub.h"
#include "modes/qorel_normal.h"
#include "qorel_epub_test_support.h"
#include "store/chapter_store.h"
#include "update/epub_update.h"
#include "update/text_update.h"

namespace qorel {
namespace {

using testing::fake_chapter;

class chapter_store_modes : public testing::epub_folder_test {
 protected:
  fs::path book_store() const { return folders().store_folder / "7001"; }

  // Chapter 8002 in the store, with a text the site does not have.
  void store_second_chapter() {
    chapter_store(folders().store_folder, "7001", 1 << 20)
        .keep("8002", testing::render_chapter_content(fake_chapter{
                          "8002", "第2章 路上", "<p>存储的</p><p>第二章</p>", {}, {}}));
  }

  // Every chapter of the sample book after `after` requested once, but 8002 not at all.
  void expect_requests_but_the_stored_one(const std::string& after) {
    bool counting = false;
    for (const char* id : {"8001", "8002", "8003", "8011", "8012", "8013"}) {
      if (counting) EXPECT_EQ(site.chapter_requests(id), id == std::string("8002") ? 0 : 1) << id;
      counting = counting || id == after;
    }
  }

  // A download of the book at `url` from the dialogue, in UTF-8.
  download_request text_request(const std::string& url) const {
    download_request request;
    request.book = book_ref_for_url(url, site_endpoints);
    request.site = site_endpoints;
    return request;
  }
};

TEST_F(chapter_store_modes, EveryChapterLoopTakesAStoredChapterWithoutARequest) {
  const struct {
    const char* mode;
    std::string fetched_line;          // how the loop shows a chapter it has
    std::function<std::string()> run;  // runs it, gives the saved text
  } cases[] = {
      {"whole book", "已获取 第2章 路上",
       [this] {
         qorel_n(text_request(page_url("7001")), folders());
         return read_file(folder.path() / to_path("测试之书.txt"));
       }},
      {"batch", "已获取 第2章 路上",
       [this] {
         download_novels(text_request(page_url("7001")), folder.path(), folders());
         return read_file(folder.path() / to_path("测试之书.txt"));
       }},
      {"debug", "已获取 第2章 路上",
       [this] {
         qorel_d(text_request(page_url("7001")), folders());
         return read_file(folder.path() / to_path("测试之书.txt"));
       }},
      {"chapter per file", "已获取: 第2章 路上",
       [this] {
         qorel_c(text_request(page_url("7001")), folders());
         return read_file(folder.path() / "output" / to_path("测试之书") /
                          to_path("第2章 路上.txt"));
       }},
      {"EPUB", "已获取 第2章 路上",
       [this] {
         epub_reader book(download("7001", "测试之书"));
         return book.item_by_name("chapter_1_2.xhtml").value_or("");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    fs::create_directories(data());
    store_second_chapter();
    const std::size_t before = site.requests_to(testing::fake_site::chapter_api_path).size();
    const std::string saved = c.run();
    EXPECT_NE(saved.find("第二章"), std::string::npos) << saved;
    EXPECT_EQ(site.requests_to(testing::fake_site::chapter_api_path).size() - before, 5u);
    EXPECT_EQ(site.chapter_requests("8002"), 0);
    EXPECT_NE(console.text().find(c.fetched_line), std::string::npos) << console.text();
    EXPECT_FALSE(fs::exists(book_store())) << "the book was saved complete";
  }
}

TEST_F(chapter_store_modes, TextUpdateAppendsAStoredChapterWithoutARequest) {
  const fs::path book = folder.path() / to_path("测试之书.txt");
  write_bytes(book, "前文");
  store_second_chapter();
  download_request request = text_request(page_url("7001"));
  request.start_chapter_id = "8001";
  book_report report;
  EXPECT_EQ(download_novel(request, {book, {}, folders().store_folder}, report), "8013");
  expect_requests_but_the_stored_one("8001");
  EXPECT_NE(read_file(book).find("第二章"), std::string::npos);
  EXPECT_NE(console.text().find("已增加: 第2章 路上"), std::string::npos) << console.text();
  EXPECT_FALSE(fs::exists(book_store()));
}

TEST_F(chapter_store_modes, EpubUpdateFetchesAMissingPageFromTheStore) {
  // The download skips chapter 8002 after three failed attempts: the book lacks its page, and
  // its store stays, since the book was saved incomplete.
  site.script_chapter("8002", {testing::api_fault::no_data, testing::api_fault::no_data,
                               testing::api_fault::no_data});
  const std::string path = download("7001", "测试之书");
  ASSERT_FALSE(epub_reader(path).item_by_name("chapter_1_2.xhtml"));
  EXPECT_TRUE(fs::exists(book_store())) << "a skipped chapter keeps the store";

  store_second_chapter();
  const int requests = site.chapter_requests("8002");
  qorel_epub_update(to_path(path), update_from_menu());
  EXPECT_EQ(site.chapter_requests("8002"), requests);
  EXPECT_NE(epub_reader(path).item_by_name("chapter_1_2.xhtml").value_or("").find("第二章"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(book_store()));
}

TEST_F(chapter_store_modes, ADownloadAfterASkipRequestsOnlyTheChapterItLacks) {
  site.script_chapter("8003", {testing::api_fault::no_data, testing::api_fault::no_data,
                               testing::api_fault::no_data});
  fs::create_directories(data());
  qorel_n(text_request(page_url("7001")), folders());
  ASSERT_TRUE(fs::exists(book_store()));

  const std::size_t before = site.requests_to(testing::fake_site::chapter_api_path).size();
  qorel_n(text_request(page_url("7001")), folders());
  EXPECT_EQ(site.requests_to(testing::fake_site::chapter_api_path).size() - before, 1u);
  EXPECT_NE(read_file(folder.path() / to_path("测试之书.txt")).find("城门高大。"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(book_store()));
}

TEST_F(chapter_store_modes, AStoredEntryWithoutAnArticleIsDiscardedAndItsChapterFetched) {
  fs::create_directories(data());
  chapter_store(folders().store_folder, "7001", 1 << 20).keep("8002", "<p>没有正文元素</p>");
  qorel_n(text_request(page_url("7001")), folders());
  EXPECT_EQ(site.chapter_requests("8002"), 1);
  const std::string saved = read_file(folder.path() / to_path("测试之书.txt"));
  EXPECT_NE(saved.find("第2章 路上"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("没有正文元素"), std::string::npos) << saved;
  EXPECT_FALSE(fs::exists(book_store())) << "the book was saved complete";
}

TEST_F(chapter_store_modes, AnUpdateThatFindsTheBookUpToDateRemovesItsStore) {
  const struct {
    const char* form;
    std::function<void()> update_up_to_date;
  } cases[] = {
      {"text",
       [this] {
         const fs::path book = folder.path() / to_path("测试之书.txt");
         write_bytes(book, "全书");
         download_request request = text_request(page_url("7001"));
         request.start_chapter_id = "8013";  // the last chapter
         book_report report;
         download_novel(request, {book, {}, folders().store_folder}, report);
         EXPECT_EQ(report.status, book_status::unchanged);
       }},
      {"EPUB",
       [this] {
         const std::string path = download("7001", "测试之书");
         store_second_chapter();
         const int requests = site.chapter_requests("8002");
         update_options unattended = update_from_menu();
         unattended.kind = update_kind::unattended;
         EXPECT_EQ(qorel_epub_update(to_path(path), unattended).status, book_status::unchanged);
         EXPECT_EQ(site.chapter_requests("8002"), requests);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    fs::create_directories(data());
    store_second_chapter();
    c.update_up_to_date();
    EXPECT_FALSE(fs::exists(book_store()));
  }
}

}  // namespace
}  // namespace qorel
