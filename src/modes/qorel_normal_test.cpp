// The whole-book text download against the fake site: the book's bytes, the notice, the start
// chapter, the record, and what is kept when the run is cut short.

#include "modes/qorel_normal.h"

#include <gtest/gtest.h>

#include "encoding/encode.h"
#include "failing_files.h"
#include "formats/update_record.h"
#include "modes/book_text.h"
#include "platform/console.h"
#include "site/book_reference.h"
#include "text_download_test_support.h"

namespace qorel {
namespace {

using testing::api_fault;
using testing::fake_book;
using testing::generated_book;
using testing::sample_book;

class WholeBook : public testing::text_download_test {
 protected:
  void download(const std::string& book_id, const std::string& start_id = "0",
                const std::string& encoding = "utf-8", int path_choice = 0) {
    qorel_n(request_for(book_page_url(book_id, site_endpoints), encoding, "test-agent/1.0",
                        start_id, path_choice),
            folders());
  }
  std::vector<std::string> record_of(const std::string& title) {
    return lines_of(file(data / to_path(title + ".upd")));
  }
};

TEST(MidBookNotice, DecodesToTheSameReadableTextEveryTime) {
  const std::string notice = mid_book_notice();
  EXPECT_NE(notice.find("Qorel"), std::string::npos);
  EXPECT_EQ(encode_text(notice, "utf-8"), notice);  // valid UTF-8, nothing dropped
  // Expected books are built by calling mid_book_notice() again, so a text that varied between
  // calls would break those comparisons.
  EXPECT_EQ(mid_book_notice(), notice);
}

// For "12" both index 1, despite its query string, and index 3 match, and the later one wins. "1"
// must not match as a prefix of 11 or 12, and "" must not match the entry that has no id; both
// fall back to 0.
TEST(FindStartIndex, TakesTheLastMatchingEntryAndFallsBackToTheFirst) {
  const std::vector<chapter_entry> chapters = {
      {"a", "/reader/11"}, {"b", "/reader/12?x=1"}, {"c", "no id here"}, {"d", "/reader/12"}};
  struct case_row {
    std::string start_id;
    std::size_t expected;
  };
  for (const case_row& row :
       std::vector<case_row>{{"0", 0}, {"11", 0}, {"12", 3}, {"99", 0}, {"1", 0}, {"", 0}}) {
    EXPECT_EQ(find_start_index(chapters, row.start_id), row.expected) << row.start_id;
  }
}

TEST_F(WholeBook, WritesTheRunWithTheNoticeAfterTheMiddleOfTheDirectory) {
  struct case_row {
    std::string start_id;
    int first;                  // number of the first chapter of the run, from 1
    std::optional<int> notice;  // number of the chapter the notice follows
  };
  site.add_book(generated_book("7100", 10, 9001));
  // A start id that no entry holds starts at the first chapter, without a message.
  for (const case_row& row :
       std::vector<case_row>{{"0", 1, 6}, {"9004", 4, 9}, {"9006", 6, {}}, {"123456", 1, 6}}) {
    // Each run saves a book of its own: a book that stood there is never replaced by a later
    // start.
    fs::remove(work / to_path("生成之书7100.txt"));
    download("7100", row.start_id);
    std::string expected = preamble_of(generated_book("7100", 10, 9001));
    for (int number = row.first; number <= 10; ++number) {
      expected += generated_block(number);
      if (row.notice == number) expected += mid_book_notice();
    }
    EXPECT_EQ(file(work / to_path("生成之书7100.txt")), expected) << row.start_id;

    auto record = record_of("生成之书7100");
    ASSERT_EQ(record.size(), 6u);
    EXPECT_EQ(record[1], book_page_url("7100", site_endpoints));
    EXPECT_EQ(record[2], "9010");
    EXPECT_EQ(record[3], "utf-8");
    EXPECT_EQ(record[4], file_sha256(work / to_path("生成之书7100.txt")));
  }
  EXPECT_NE(
      console.text().find(
          "已获取 第10章 无题\n已保存生成之书7100.txt\n共 10 章：获取 10 章，跳过 0 章\n已完成\n"),
      std::string::npos);
  // Nothing skipped: the report line is green.
  EXPECT_NE(console.raw().find(std::string(sgr_start(colour::green)) + "共 10 章"),
            std::string::npos);
}

// Half of one entry rounds down to 0, which places the notice after index 0, the only chapter.
TEST_F(WholeBook, PutsTheNoticeAfterTheOnlyChapterOfAOneEntryBook) {
  site.add_book(generated_book("7101", 1, 9001));
  download("7101");
  EXPECT_EQ(file(work / to_path("生成之书7101.txt")),
            preamble_of(generated_book("7101", 1, 9001)) + generated_block(1) + mid_book_notice());
}

TEST_F(WholeBook, LeavesTheNoticeOutWhenItsChapterWasSkipped) {
  site.add_book(generated_book("7100", 10, 9001));
  // Three empty answers in a row use up the attempts for this chapter; the run then skips it and
  // goes on.
  site.script_chapter("9006", {api_fault::no_data, api_fault::no_data, api_fault::no_data});
  download("7100");
  const std::string book = file(work / to_path("生成之书7100.txt"));
  // Chapter 6 is where the notice belongs in a run of ten from the start. It is dropped along with
  // that chapter and does not move to chapter 7.
  EXPECT_EQ(book.find(mid_book_notice()), std::string::npos);
  EXPECT_EQ(book.find("第6章"), std::string::npos);
  EXPECT_NE(console.text().find("无法获取章节内容: 第6章 无题，跳过。"), std::string::npos);
  // A gap in the middle does not hold the record back: the last chapter fetched is still the
  // tenth.
  EXPECT_EQ(record_of("生成之书7100")[2], "9010");
}

// The recorded id tells how far the file reaches, so it must name a chapter whose text is really
// there: 9003, although the directory ends at 9004.
TEST_F(WholeBook, RecordsTheLastFetchedChapterNotASkippedLastOne) {
  site.add_book(generated_book("7100", 4, 9001));
  site.script_chapter("9004", {api_fault::no_data, api_fault::no_data, api_fault::no_data});
  download("7100");
  EXPECT_EQ(record_of("生成之书7100")[2], "9003");
}

// The request's options are recorded with the book for its updates; a book without options gets
// the record of earlier versions.
TEST_F(WholeBook, RecordsTheRequestsOptionsOnlyWhenOneIsSet) {
  site.add_book(generated_book("7100", 2, 9001));
  download("7100");
  EXPECT_EQ(record_of("生成之书7100").size(), 6u);
  download_request request = request_for(book_page_url("7100", site_endpoints));
  request.options.convert = "s2t";
  qorel_n(request, folders());
  // The book's title is converted with it.
  const std::vector<std::string> lines = record_of("生成之書7100");
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[6], "options:convert=s2t");
}

TEST_F(WholeBook, StartsAtTheLaterOfTwoEntriesWithTheStartId) {
  fake_book book = generated_book("7100", 10, 9001);
  // Index 6 is chapter 7. Pointing it at 9003 gives that id to two entries, index 2 and index 6,
  // and the run must start at the later one.
  book.volumes[0].chapters[6].href = "/reader/9003";
  site.add_book(book);
  download("7100", "9003");
  // Entry 6 keeps its own title and links to the content of chapter 9003.
  std::string expected =
      preamble_of(book) + "\n\n\n第7章 无题\n" + two_paragraphs("第3章 无题", "这是第3章。");
  // No notice is expected: start index 6 plus half of ten is 11, beyond the last index, 9.
  for (int number = 8; number <= 10; ++number) expected += generated_block(number);
  EXPECT_EQ(file(work / to_path("生成之书7100.txt")), expected);
}

TEST_F(WholeBook, WritesThePreambleAloneForAnEmptyDirectory) {
  fake_book empty = generated_book("7102", 0, 9001);
  site.add_book(empty);
  download("7102");
  EXPECT_EQ(file(work / to_path("生成之书7102.txt")), preamble_of(empty));
  // With no chapter fetched the record is still written, and "None" fills the place of the chapter
  // id.
  EXPECT_EQ(record_of("生成之书7102")[2], "None");
}

TEST_F(WholeBook, SavesTheChaptersGatheredBeforeCtrlCWithoutARecord) {
  site.add_book(generated_book("7100", 10, 9001));
  site.script_chapter("9004", {api_fault::interrupt});
  download("7100");
  std::string expected = preamble_of(generated_book("7100", 10, 9001));
  for (int number = 1; number <= 3; ++number) expected += generated_block(number);
  EXPECT_EQ(file(work / to_path("生成之书7100.txt")), expected);
  EXPECT_FALSE(exists(data / to_path("生成之书7100.upd")));
  EXPECT_FALSE(exists(work / to_path("生成之书7100（未完成）.txt")));
  EXPECT_NE(console.text().find("已获取 第3章 无题\n发生异常: \n\n正在尝试保存文件...\n"
                                "共 10 章：获取 3 章，跳过 0 章\n文件已保存！\n"
                                "下载已中断，已获取的章节已保存到文件并保留；"
                                "再次下载同一本书时将从中断处继续。\n"),
            std::string::npos)
      << console.text();
  EXPECT_NE(console.raw().find(std::string(sgr_start(colour::yellow)) + "下载已中断"),
            std::string::npos);
  EXPECT_NE(console.raw().find(std::string(sgr_start(colour::red)) + "发生异常: \n"),
            std::string::npos);
}

TEST_F(WholeBook, SavesWhatItHasWhenAChapterHasNoArticle) {
  fake_book book = generated_book("7100", 4, 9001);
  // Index 2 is chapter 3. A page without an article ends the run, unlike an empty answer, which
  // only skips the chapter: chapter 4 is intact on the site yet absent from the file.
  book.volumes[0].chapters[2].content = "<html><body>no article</body></html>";
  site.add_book(book);
  download("7100");
  EXPECT_EQ(file(work / to_path("生成之书7100.txt")),
            preamble_of(book) + generated_block(1) + generated_block(2));
  EXPECT_FALSE(exists(data / to_path("生成之书7100.upd")));
  EXPECT_NE(console.text().find("文件已保存！"), std::string::npos);
}

TEST_F(WholeBook, DropsWhatTheEncodingCannotRepresent) {
  fake_book book = generated_book("7101", 1, 9001);
  // GB2312 has neither the emoji nor the Hangul syllable, so the paragraphs shrink to their
  // Chinese characters.
  book.volumes[0].chapters[0].article = "<p>甲😀乙</p><p>한丙</p>";
  site.add_book(book);
  download("7101", "0", "gb2312");
  const std::string expected_text =
      preamble_of(book) + "\n\n\n第1章 无题\n" + two_paragraphs("甲乙", "丙") + mid_book_notice();
  EXPECT_EQ(file(work / to_path("生成之书7101.txt")), encode_text(expected_text, "gb2312"));
  EXPECT_EQ(record_of("生成之书7101")[3], "gb2312");
  // The hash covers the encoded bytes on disk, not the UTF-8 text they came from.
  EXPECT_EQ(record_of("生成之书7101")[4], file_sha256(work / to_path("生成之书7101.txt")));
}

TEST_F(WholeBook, KeepsTheTitleRecordForTheDefaultNamePicked) {
  dialogs.picks.push_back(path_string(work / to_path("测试之书.txt")));
  // An empty answer counts as "n" when asked to remember the folder.
  console.answer("");
  download("7001", "0", "utf-8", 1);
  EXPECT_EQ(record_of("测试之书")[4], file_sha256(work / to_path("测试之书.txt")));
}

TEST_F(WholeBook, AnInterruptSavesBesideABookAlreadyThereAndLeavesItWhole) {
  site.add_book(generated_book("7100", 10, 9001));
  download("7100");
  const fs::path book = work / to_path("生成之书7100.txt");
  const std::string complete = file(book);
  const std::string record = file(data / to_path("生成之书7100.upd"));

  site.script_chapter("9004", {api_fault::interrupt});
  download("7100");
  EXPECT_EQ(file(book), complete);
  EXPECT_EQ(file(data / to_path("生成之书7100.upd")), record);
  std::string partial = preamble_of(generated_book("7100", 10, 9001));
  for (int number = 1; number <= 3; ++number) partial += generated_block(number);
  EXPECT_EQ(file(work / to_path("生成之书7100（未完成）.txt")), partial);
  EXPECT_FALSE(exists(data / to_path("生成之书7100（未完成）.upd")));
  EXPECT_NE(
      console.text().find("正在尝试保存文件...\n共 10 章：获取 3 章，跳过 0 章\n文件已保存！\n"),
      std::string::npos);
  EXPECT_NE(console.raw().find(std::string(sgr_start(colour::yellow)) + "原有的 生成之书7100.txt " +
                               "保持不变；未完成的书籍已另存为 生成之书7100（未完成）.txt，" +
                               "它没有更新记录，无法更新。"),
            std::string::npos)
      << console.text();
}

TEST_F(WholeBook, SaysHowManyCharactersCp1252DroppedBeforeItIsDone) {
  site.add_book(generated_book("7101", 2, 9001));
  download("7101", "0", "cp1252");
  const std::string text = preamble_of(generated_book("7101", 2, 9001)) + generated_block(1) +
                           generated_block(2) + mid_book_notice();
  const encoded_text expected = encode_counted(text, "cp1252");
  EXPECT_EQ(file(work / to_path("生成之书7101.txt")), expected.bytes);
  ASSERT_GT(expected.dropped, 0u);
  EXPECT_NE(console.raw().find(std::string(sgr_start(colour::yellow)) + "注意：有 " +
                               std::to_string(expected.dropped) +
                               " 个字符无法用 cp1252 编码保存，已从文件中略去。"),
            std::string::npos);
  EXPECT_NE(console.text().find("略去。\n已完成\n"), std::string::npos);
}

// The record and the pending record that keeps book and record in step are both checked before
// the first chapter: a download that could not write either never replaces the book.
TEST_F(WholeBook, DataFolderThatCannotTakeTheRecordEndsBeforeTheFirstChapter) {
  using testing::failing_files;
  site.add_book(generated_book("7100", 3, 9001));
  const fs::path data_file = work / "data-file";
  write_bytes(data_file, "not a folder");
  const fs::path record = data / to_path("生成之书7100.upd");
  const struct {
    const char* name;
    fs::path data_folder;
    failing_files::step failing;  // the second write is the record's probe
    fs::path read_only;           // a file left read-only in the data folder (empty: none)
  } cases[] = {
      {"data folder is a file", data_file, failing_files::step::none, {}},
      {"data folder is full", data, failing_files::step::write, {}},
      {"record is read-only", data, failing_files::step::none, record},
      {"pending record is read-only", data, failing_files::step::none, pending_record_path(record)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.read_only.empty()) {
      write_bytes(c.read_only, "left by an earlier run\n");
      fs::permissions(c.read_only,
                      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    }
    const std::size_t printed = console.raw().size();
    book_report report;
    {
      failing_files disk(c.failing, 1);
      report =
          qorel_n(request_for(book_page_url("7100", site_endpoints)), {c.data_folder, config, {}});
    }
    EXPECT_EQ(report.status, book_status::failed);
    EXPECT_NE(console.raw().find(std::string(sgr_start(colour::red)) +
                                     "无法在数据文件夹中保存更新记录，下载未开始：",
                                 printed),
              std::string::npos)
        << console.text();
    EXPECT_EQ(site.chapter_requests("9001"), 0);
    EXPECT_FALSE(exists(work / to_path("生成之书7100.txt")));
    if (!c.read_only.empty()) {
      EXPECT_EQ(file(c.read_only), "left by an earlier run\n");
      fs::permissions(c.read_only, fs::perms::owner_write, fs::perm_options::add);
      fs::remove(c.read_only);
    }
  }
}

}  // namespace
}  // namespace qorel
