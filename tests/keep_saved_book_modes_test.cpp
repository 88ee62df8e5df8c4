// A download into the place of a saved book never replaces it with a book that lacks some of its
// chapters: the debug download and the batch's book download in-process, against the fake site.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modes/qorel_batch.h"
#include "modes/qorel_debug.h"
#include "platform/files.h"
#include "site/book_reference.h"
#include "text_download_test_support.h"

namespace qorel {
namespace {

using testing::generated_book;

constexpr const char* book_id = "7300";
constexpr long first_chapter = 9301;
const std::string title = "生成之书7300";

// The chapter numbers whose heading the text book holds, of the first `up_to`.
std::vector<int> text_chapters(const std::string& book, int up_to) {
  std::vector<int> numbers;
  for (int n = 1; n <= up_to; ++n)
    if (book.find("\n\n\n第" + std::to_string(n) + "章 无题\n") != std::string::npos)
      numbers.push_back(n);
  return numbers;
}

class KeepSavedBookInProcess : public testing::text_download_test {
 protected:
  KeepSavedBookInProcess() { site.add_book(generated_book(book_id, 5, first_chapter)); }

  download_request request(const std::string& start_id = "0") const {
    return request_for(book_page_url(book_id, site_endpoints), "utf-8", "test-agent/1.0", start_id);
  }
  fs::path saved() const { return work / to_path(title + ".txt"); }
  fs::path record() const { return data / to_path(title + ".upd"); }
};

TEST_F(KeepSavedBookInProcess, TheDebugDownloadFromALaterChapterLeavesTheBookAndItsRecord) {
  qorel_d(request(), folders());
  const std::string book = file(saved());
  const std::string record_text = file(record());
  const std::size_t first_run = console.text().size();

  qorel_d(request("9304"), folders());
  const std::string second_run = console.text().substr(first_run);
  EXPECT_EQ(file(saved()), book);
  EXPECT_EQ(file(record()), record_text);
  const fs::path beside = work / to_path(title + "（第4章起）.txt");
  ASSERT_TRUE(exists(beside)) << console.text();
  EXPECT_EQ(text_chapters(file(beside), 5), (std::vector<int>{4, 5}));
  EXPECT_FALSE(exists(data / to_path(title + "（第4章起）.upd")));
  // No record was written, so the debug line that says one was is not printed.
  EXPECT_EQ(second_run.find("[DEBUG]已保存.upd"), std::string::npos) << second_run;
  EXPECT_NE(second_run.find("原有的 " + title + ".txt 保持不变；从第4章起的书籍已另存为 " + title +
                            "（第4章起）.txt" + "，它没有更新记录，无法更新。\n已完成\n"),
            std::string::npos)
      << second_run;
}

TEST_F(KeepSavedBookInProcess, TheBatchKeepsABookTheSiteNowListsFewerChaptersOf) {
  download_novels(request(), work, folders());
  const std::string book = file(saved());
  const std::string record_text = file(record());

  site.replace_book(generated_book(book_id, 2, first_chapter));
  const book_report report = download_novels(request(), work, folders());
  EXPECT_EQ(report.status, book_status::complete);
  EXPECT_EQ(report.file, work / to_path(title + "（共2章）.txt"));
  EXPECT_EQ(text_chapters(file(report.file), 5), (std::vector<int>{1, 2}));
  EXPECT_EQ(file(saved()), book);
  EXPECT_EQ(file(record()), record_text);
}

}  // namespace
}  // namespace qorel
