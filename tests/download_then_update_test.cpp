// A whole-book text download followed by an update of the same book: the update finds the
// record the download wrote, settles a download killed between book and record, and reaches a
// book whose title is too long for a file name.

#include <gtest/gtest.h>

#include "failing_files.h"
#include "formats/record_copies.h"
#include "formats/update_journal.h"
#include "formats/update_record.h"
#include "modes/qorel_normal.h"
#include "platform/console.h"
#include "site/book_reference.h"
#include "text_download_test_support.h"
#include "update/qorel_update.h"

namespace qorel {
namespace {

using testing::api_fault;
using testing::fake_book;
using testing::generated_book;

class TextDownloadThenUpdate : public testing::text_download_test {
 protected:
  void download(const std::string& book_id, const std::string& encoding = "utf-8",
                int path_choice = 0) {
    qorel_n(request_for(book_page_url(book_id, site_endpoints), encoding, "test-agent/1.0", "0",
                        path_choice),
            folders());
  }
  std::vector<std::string> record_of(const std::string& title) {
    return lines_of(file(data / to_path(title + ".upd")));
  }
};

TEST_F(TextDownloadThenUpdate, RecordsAPickedNameWhereTheUpdateLooksForIt) {
  fs::create_directories(work / "books");
  dialogs.picks.push_back(path_string(work / "books" / "novel.txt"));
  console.answer("n");
  download("7001", "utf-8", 1);
  EXPECT_EQ(dialogs.calls, std::vector<std::string>{"pick_save_file:.txt:测试之书"});
  ASSERT_TRUE(exists(work / "books" / "novel.txt"));
  EXPECT_FALSE(exists(work / to_path("测试之书.txt")));
  EXPECT_NE(console.text().find("已保存测试之书.txt\n"), std::string::npos);
  EXPECT_FALSE(exists(data / to_path("测试之书.upd")));
  EXPECT_EQ(lines_of(file(data / "novel.upd"))[4], file_sha256(work / "books" / "novel.txt"));
  EXPECT_FALSE(exists(config));

  // The update of that file finds the record by the file's name.
  console.answer("1").answer(path_string(work / "books" / "novel.txt"));
  qorel_update(std::nullopt, folders(), site_endpoints);
  EXPECT_NE(console.text().find("hash校验通过！"), std::string::npos) << console.text();
  EXPECT_NE(console.text().find("novel 已是最新，不需要更新。"), std::string::npos);
}

TEST_F(TextDownloadThenUpdate, DownloadKilledBetweenBookAndRecordIsSettledByTheNextUpdate) {
  using testing::failing_files;
  using step = failing_files::step;
  // A book of eight chapters is downloaded again once it has ten. Counted without the chapter
  // store: writes 0 to 2 are the checks of the book's and the record's places before the first
  // chapter; the whole-book write is then the pending record (write 3, rename 0), the book
  // (write 4, rename 1) and the record (write 5, rename 2).
  const program_folders without_store{data, config, {}};
  const struct {
    const char* when;
    std::size_t skip;  // calls of the failing step that go through
    step failing;
    bool first_download = false;  // no book nor record before
  } kills[] = {
      {"writing the pending record", 3, step::write},
      {"writing the book", 4, step::write},
      {"renaming the book", 1, step::rename},
      {"between the book and its record", 2, step::rename},
      {"between a first book and its record", 2, step::rename, true},
  };
  const fs::path book = work / to_path("生成之书7100.txt");
  const fs::path record = data / to_path("生成之书7100.upd");
  for (const auto& kill : kills) {
    SCOPED_TRACE(kill.when);
    site.replace_book(generated_book("7100", 8, 9001));
    download("7100");
    if (kill.first_download) {
      fs::remove(book);
      fs::remove(record);
    }
    site.replace_book(generated_book("7100", 10, 9001));
    {
      failing_files disk(kill.failing, kill.skip, failing_files::effect::kill);
      EXPECT_THROW(qorel_n(request_for(book_page_url("7100", site_endpoints)), without_store),
                   testing::simulated_kill);
    }
    const std::size_t printed_before = console.text().size();
    console.answer("1").answer(path_string(book));
    qorel_update(std::nullopt, folders(), site_endpoints);
    const std::string said = console.text().substr(printed_before);
    EXPECT_EQ(said.find("hash校验未通过！"), std::string::npos) << said;
    const std::string text = file(book);
    for (int number = 1; number <= 10; ++number)
      EXPECT_EQ(testing::occurrences(text, generated_block(number)), 1u) << number;
    EXPECT_EQ(record_of("生成之书7100")[2], "9010");
    EXPECT_EQ(record_of("生成之书7100")[4], file_sha256(book));
    EXPECT_FALSE(exists(pending_record_path(record)));
  }
}

// A download with options killed between its book and its record: the record the next update
// puts right holds the options of the book on disk, not those of the record it replaces, so the
// update goes on in the book's script.
TEST_F(TextDownloadThenUpdate, DownloadKilledBeforeItsRecordLeavesTheRecordTheBooksOptions) {
  using testing::failing_files;
  const program_folders without_store{data, config, {}};
  site.replace_book(generated_book("7100", 8, 9001));
  download("7100");  // no options: a record of five lines and the book's path
  ASSERT_EQ(record_of("生成之书7100").size(), 6u);
  site.replace_book(generated_book("7100", 10, 9001));
  download_request request = request_for(book_page_url("7100", site_endpoints));
  request.options.convert = "t2s";  // keeps the Simplified title, so the same book is replaced
  {
    failing_files disk(failing_files::step::rename, 2, failing_files::effect::kill);
    EXPECT_THROW(qorel_n(request, without_store), testing::simulated_kill);
  }
  const fs::path book = work / to_path("生成之书7100.txt");
  console.answer("1").answer(path_string(book));
  qorel_update(std::nullopt, folders(), site_endpoints);
  const std::vector<std::string> record = record_of("生成之书7100");
  ASSERT_EQ(record.size(), 7u) << console.text();
  EXPECT_EQ(record[2], "9010");
  EXPECT_EQ(record[6], "options:convert=t2s");
}

TEST_F(TextDownloadThenUpdate, BookWithAVeryLongTitleIsDownloadedUpdatedAndSavedBeside) {
  std::string title;
  for (int i = 0; i < 90; ++i) title += "长";  // 270 bytes
  fake_book short_book = generated_book("7100", 8, 9001);
  short_book.title = title;
  fake_book long_book = generated_book("7100", 10, 9001);
  long_book.title = title;
  site.add_book(short_book);
  download("7100");
  const fs::path book = work / to_path(fit_file_name(title, ".txt"));
  ASSERT_TRUE(exists(book));

  site.replace_book(long_book);
  console.answer("1").answer(path_string(book));
  qorel_update(std::nullopt, folders(), site_endpoints);
  EXPECT_EQ(console.text().find("文件名过长"), std::string::npos) << console.text();
  const std::string updated = file(book);
  EXPECT_TRUE(updated.ends_with(generated_block(9) + generated_block(10)));
  const fs::path record_path = record_path_for(data, path_string(book.filename()));
  const auto record = lines_of(file(record_path));
  ASSERT_EQ(record.size(), 6u);
  EXPECT_EQ(record[2], "9010");
  EXPECT_EQ(record[4], file_sha256(book));
  EXPECT_TRUE(record_names_book(read_update_record(record_path), book));

  // A stopped download keeps the book and saves the partial one beside it.
  site.script_chapter("9004", {api_fault::interrupt});
  download("7100");
  EXPECT_EQ(file(book), updated);
  std::size_t books = 0;
  for (const auto& entry : fs::directory_iterator(work))
    if (path_string(entry.path().filename()).find("（未完成）.txt") != std::string::npos) ++books;
  EXPECT_EQ(books, 1u) << console.text();
}

}  // namespace
}  // namespace qorel
