// The chapter-per-file download: a folder per book with 简介.txt and one file per chapter.

#include "modes/qorel_chapter.h"

#include <gtest/gtest.h>

#include "colliding_chapters.h"
#include "failing_files.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "site/book_reference.h"
#include "site/text_helpers.h"
#include "text_download_test_support.h"

namespace qorel {
namespace {

using testing::api_fault;
using testing::fake_book;
using testing::generated_book;

class ChapterFiles : public testing::text_download_test {
 protected:
  void download(const std::string& book_id, const std::string& start_id = "0") {
    qorel_c(
        request_for(book_page_url(book_id, site_endpoints), "utf-8", "test-agent/1.0", start_id),
        folders());
  }
  static std::vector<std::string> files_in(const fs::path& folder) {
    return testing::names_in(folder);
  }
  // The file of chapter `number` of `generated_book`.
  static std::string chapter_file(int number) {
    const std::string title = "第" + std::to_string(number) + "章 无题";
    return title + "\n" + two_paragraphs(title, "这是第" + std::to_string(number) + "章。");
  }
  const fs::path folder = fs::path("output") / to_path("生成之书7100");
};

TEST_F(ChapterFiles, WritesThePreambleAndEachChapterByteForByte) {
  // Three chapters with ids counted up from 9001, so 9001 to 9003. The start id "0" matches none
  // of them and the download begins at the first.
  fake_book book = generated_book("7100", 3, 9001);
  site.add_book(book);
  download("7100");
  EXPECT_EQ(files_in(folder), (std::vector<std::string>{"第1章 无题.txt", "第2章 无题.txt",
                                                        "第3章 无题.txt", "简介.txt"}));
  EXPECT_EQ(file(folder / to_path("简介.txt")), preamble_of(book));
  for (int number = 1; number <= 3; ++number)
    EXPECT_EQ(file(folder / to_path("第" + std::to_string(number) + "章 无题.txt")),
              chapter_file(number));
  // The whole output is compared, which also proves that the preamble is saved once and before the
  // first chapter is reported.
  EXPECT_EQ(console.text(),
            "简介已保存\n已获取: 第1章 无题\n已获取: 第2章 无题\n已获取: 第3章 无题\n"
            "共 3 章：获取 3 章，跳过 0 章\n");
}

TEST_F(ChapterFiles, StartsAtTheGivenChapterAndStillWritesThePreambleFirst) {
  site.add_book(generated_book("7100", 5, 9001));
  // Three replies without data use up the attempts for 9004, so it is skipped and 9005 is the
  // first chapter taken. The preamble is written with the first taken chapter, hence after the
  // skip message.
  site.script_chapter("9004", {api_fault::no_data, api_fault::no_data, api_fault::no_data});
  download("7100", "9004");
  EXPECT_EQ(files_in(folder), (std::vector<std::string>{"第5章 无题.txt", "简介.txt"}));
  EXPECT_NE(console.text().find("，跳过。\n简介已保存\n已获取: 第5章 无题\n"), std::string::npos);
}

// Titles that map to one file name: each chapter still gets a file of its own, named by its
// place in the directory, and the preamble file stays the preamble.
TEST_F(ChapterFiles, GivesEveryChapterItsOwnFileWhateverItsTitle) {
  const testing::colliding_chapters book = testing::colliding_chapters_book();
  site.add_book(book.book);
  const auto expect_every_file = [&](const char* run) {
    EXPECT_EQ(files_in(folder), book.folder_names()) << run;
    EXPECT_EQ(file(folder / to_path("简介.txt")), preamble_of(book.book)) << run;
    for (std::size_t i = 0; i < book.files.size(); ++i)
      EXPECT_EQ(file(folder / to_path(book.files[i])), book.contents[i])
          << run << " " << book.files[i];
  };
  download("7100");
  expect_every_file("first run");
  download("7100");
  expect_every_file("run again");
  // A later start gives the chapter the name a whole run gives it, not the first free one.
  fs::remove_all(folder);
  download("7100", "9008");
  EXPECT_EQ(files_in(folder), (std::vector<std::string>{"简介.txt", "请假条 (3).txt"}));
}

TEST_F(ChapterFiles, SkipsAnEntryWithoutChapterIdAndFetchesTheRest) {
  fake_book book = generated_book("7100", 4, 9001);
  book.volumes[0].chapters[1].href = "/chapter/no-id";
  site.add_book(book);
  download("7100");
  EXPECT_EQ(files_in(folder), (std::vector<std::string>{"第1章 无题.txt", "第3章 无题.txt",
                                                        "第4章 无题.txt", "简介.txt"}));
  EXPECT_NE(
      console.text().find("已获取: 第1章 无题\n发生异常: 章节链接中没有章节id: /chapter/no-id\n"
                          "无法获取章节内容: 第2章 无题，跳过。\n已获取: 第3章 无题\n"),
      std::string::npos)
      << console.text();
  EXPECT_NE(console.text().find("共 4 章：获取 3 章，跳过 1 章\n第2章 无题\n"), std::string::npos)
      << console.text();
  EXPECT_EQ(site.chapter_requests("9002"), 0);
}

TEST_F(ChapterFiles, LeavesAnEmptyFolderWhenNoChapterWasFetched) {
  site.add_book(generated_book("7100", 0, 9001));
  download("7100");
  // The folder is made before the chapter loop, but the preamble waits for a first chapter, so a
  // book without chapters leaves the folder empty.
  ASSERT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(ChapterFiles, EndsWithAMessageAndKeepsWhatWasWrittenWhenAChapterBreaks) {
  fake_book book = generated_book("7100", 4, 9001);
  book.volumes[0].chapters[2].content = "no article";
  site.add_book(book);
  download("7100");
  EXPECT_EQ(files_in(folder),
            (std::vector<std::string>{"第1章 无题.txt", "第2章 无题.txt", "简介.txt"}));
  EXPECT_NE(console.raw().find(std::string(sgr_start(colour::red)) + "章节内容有误"),
            std::string::npos);
  EXPECT_EQ(site.chapter_requests("9004"), 0);
}

TEST_F(ChapterFiles, EndsWithAMessageWhenTheFolderCannotBeMade) {
  site.add_book(generated_book("7100", 2, 9001));
  // A plain file named output makes creating the book's folder fail, which happens before the
  // chapter loop.
  write_bytes(work / "output", "a file where the folder belongs");
  download("7100");
  EXPECT_NE(console.text().find("无法创建保存文件夹"), std::string::npos);
  EXPECT_EQ(site.chapter_requests("9001"), 0);
}

TEST_F(ChapterFiles, LetsCtrlCThroughAndKeepsTheFilesWritten) {
  site.add_book(generated_book("7100", 3, 9001));
  site.script_chapter("9002", {api_fault::interrupt});
  // The interrupt leaves qorel_c only for a request from the dialogue; for the command line it
  // would be caught and reported.
  EXPECT_THROW(download("7100"), user_interrupt);
  EXPECT_EQ(files_in(folder), (std::vector<std::string>{"第1章 无题.txt", "简介.txt"}));
}

}  // namespace
}  // namespace qorel
