// The batch download: checking urls.txt before anything is fetched, then every listed book as a
// whole-book text file with its record.

#include "modes/qorel_batch.h"

#include <gtest/gtest.h>

#include "formats/record_copies.h"
#include "formats/update_record.h"
#include "modes/book_text.h"
#include "platform/charset.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "site/book_reference.h"
#include "site/endpoints.h"
#include "test_system.h"
#include "text_download_test_support.h"

namespace qorel {
namespace {

using testing::api_fault;
using testing::fake_book;
using testing::generated_book;
using testing::sample_book;

// Runs the batch in the fixture's work folder. `run` writes the given bytes as urls.txt first,
// while `run_without_list` leaves the folder as it is. The request's book is empty because the
// batch takes its books from the list.
class Batch : public testing::text_download_test {
 protected:
  std::optional<std::string> run(const std::string& list) {
    write_bytes(work / "urls.txt", list);
    return run_without_list();
  }
  std::optional<std::string> run_without_list() { return qorel_b(request_for(""), folders()); }
};

TEST_F(Batch, RejectsABadLineBeforeAnythingIsDownloaded) {
  struct case_row {
    std::string list;
    std::string message;
  };
  const std::string page = site_endpoints.site_origin + "/page/";
  const std::string share = "https://" + site_endpoints.share_link_host + "/s?book_id=123";
  for (const case_row& row : std::vector<case_row>{
           {"s", "无法识别的内容：第1行\n内容：s"},
           {"7001\n\n  7001 \r\n\t s \n", "无法识别的内容：第4行\n内容：s"},
           {"7001\n" + page + "abc\n", "链接无法识别：第2行\n内容：" + page + "abc"},
           {share + "\n", "链接无法识别：第1行\n内容：" + share},
           {"7001\n7001\nbad line\n7001", "无法识别的内容：第3行\n内容：bad line"},
       }) {
    const std::size_t printed = console.raw().size();
    EXPECT_EQ(run(row.list), "file syntax is incorrect") << row.list;
    EXPECT_EQ(console.raw().substr(printed),
              std::string(sgr_start(colour::yellow)) + row.message + std::string(sgr_reset) + "\n");
  }
  EXPECT_TRUE(site.requests().empty());
  EXPECT_FALSE(exists(work / "output"));
}

TEST_F(Batch, ReportsAMissingOrEmptyList) {
  EXPECT_EQ(run_without_list(), "file does not exist");
  EXPECT_EQ(console.text(), "url.txt文件不存在\n");
  // The second list has only blank lines, ended by LF and by CRLF, one of them holding an
  // ideographic space that `trim` must remove.
  for (const std::string& list : {std::string(""), std::string("\n \r\n\u3000\n")}) {
    // Blank in any system encoding that holds the ideographic space (Windows' code page 936).
    const std::string saved = testing::system_text(list);
    // An encoding that cannot hold the ideographic space would put some other character in the
    // file, and the list would no longer be blank; such a row is left out.
    if (system_text_to_utf8(saved) != list) continue;
    EXPECT_EQ(run(saved), std::nullopt);
    EXPECT_TRUE(console.text().ends_with("urls.txt文件为空\n"));
  }
  EXPECT_FALSE(exists(work / "output"));
}

TEST_F(Batch, StopsBeforeAnyDownloadWhenTheListIsNotTextInTheSystemEncoding) {
  // UTF-8 on POSIX systems; on Windows the ANSI code page, where these bytes may be text.
  const std::string unreadable = "\xFF\xFE";
  try {
    system_text_to_utf8(unreadable);
    GTEST_SKIP() << "the system encoding reads FF FE as text";
  } catch (const undecodable_text&) {
  }
  auto result = run("7001\n" + unreadable + "7001\n");
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->starts_with("发生错误：urls.txt 无法读取：")) << *result;
  EXPECT_EQ(console.raw(),
            std::string(sgr_start(colour::red)) + *result + std::string(sgr_reset) + "\n");
  EXPECT_TRUE(site.requests().empty());
  EXPECT_FALSE(exists(work / "output"));
}

// "UTF-8 with BOM", as Windows Notepad saves: read as UTF-8 on every platform, whatever the
// system's own encoding (on Chinese Windows GBK, which would misread the Chinese line).
TEST_F(Batch, AListWithAUtf8ByteOrderMarkIsReadAsUtf8OnEveryPlatform) {
  const std::string bom = "\xEF\xBB\xBF";
  EXPECT_EQ(run(bom + "7001\r\n书名\r\n"), "file syntax is incorrect");
  EXPECT_EQ(console.text(), "无法识别的内容：第2行\n内容：书名\n");
  EXPECT_TRUE(site.requests().empty());

  // Only at the very start does it mark the encoding; what follows must then be UTF-8.
  const std::size_t printed = console.raw().size();
  const auto broken = run(bom + "7001\n\xFF\n");
  ASSERT_TRUE(broken.has_value());
  EXPECT_EQ(*broken,
            "发生错误：urls.txt 无法读取：内容以UTF-8的字节顺序标记开头，但不是有效的UTF-8文本");
  EXPECT_NE(console.raw().find(*broken, printed), std::string::npos);
  EXPECT_TRUE(site.requests().empty());

  EXPECT_EQ(run(bom + "7001\n"), std::nullopt);
  EXPECT_TRUE(exists(work / "output" / to_path("测试之书.txt")));
  EXPECT_TRUE(exists(data / to_path("测试之书.upd")));
}

TEST_F(Batch, ALongBadLineIsRepeatedCutOnACharacterWithAnEllipsis) {
  struct row {
    std::string line;
    std::string shown;
  };
  std::string two_hundred;
  for (int i = 0; i < 200; ++i) two_hundred += "书";
  const row rows[] = {
      {two_hundred, two_hundred},
      {two_hundred + "名", two_hundred + "…"},
      {two_hundred + std::string(100000, 'x'), two_hundred + "…"},
      {std::string(199, 'x') + "书名", std::string(199, 'x') + "书…"},
  };
  for (const row& r : rows) {
    // Saved in the system's encoding, as the reader's editor would (Windows: its code page).
    const std::string saved = testing::system_text("7001\n" + r.line + "\n");
    if (system_text_to_utf8(saved) != "7001\n" + r.line + "\n") continue;
    const std::size_t printed = console.text().size();
    EXPECT_EQ(run(saved), "file syntax is incorrect");
    EXPECT_EQ(console.text().substr(printed), "无法识别的内容：第2行\n内容：" + r.shown + "\n")
        << r.line.size();
  }
}

TEST_F(Batch, AListBeyondTheBoundIsRefusedNamingTheFile) {
  write_bytes(work / "urls.txt", "7001\n");
  fs::resize_file(work / "urls.txt", small_file_limit + 1);
  const auto result = run_without_list();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, "发生错误：无法读取文件：urls.txt（文件过大，超过 4 MiB）");
  EXPECT_TRUE(site.requests().empty());
  EXPECT_FALSE(exists(work / "output"));
}

TEST_F(Batch, DownloadsEveryListedBookAndSkipsOneItCannotRead) {
  site.add_book(generated_book("7100", 3, 9001));
  fake_book silent = generated_book("7200", 1, 9201);
  silent.page_stalls = true;
  site.add_book(silent);
  const std::string share = "https://" + site_endpoints.share_link_host + "/s?book_id=7100&x=1";
  EXPECT_EQ(run("\n 7001\n404404\n" + share + "\n7200\n7001\n"), std::nullopt);
  EXPECT_EQ(site.requests_to("/page/7001").size(), 2u);  // listed twice, downloaded twice
  EXPECT_FALSE(exists(work / "output" / to_path("生成之书7200.txt")));

  fake_book first = sample_book();
  std::string expected = preamble_of(first);
  for (const auto* chapter : first.all_chapters()) {
    expected += "\n\n\n" + chapter->title + "\n";
    // "<p>T</p><p>X</p>" as plain text
    const std::string& article = chapter->article;
    const auto cut = article.find("</p><p>");
    expected += two_paragraphs(article.substr(3, cut - 3),
                               article.substr(cut + 7, article.size() - cut - 11));
    if (chapter->id == "8011") expected += mid_book_notice();
  }
  EXPECT_EQ(file(work / "output" / to_path("测试之书.txt")), expected);
  EXPECT_EQ(file(work / "output" / to_path("生成之书7100.txt")),
            preamble_of(generated_book("7100", 3, 9001)) + generated_block(1) + generated_block(2) +
                mid_book_notice() + generated_block(3));

  auto record = lines_of(file(data / to_path("生成之书7100.upd")));
  ASSERT_EQ(record.size(), 6u);
  EXPECT_EQ(record[1], book_page_url("7100", site_endpoints));
  EXPECT_EQ(record[2], "9003");
  EXPECT_EQ(record[4], file_sha256(work / "output" / to_path("生成之书7100.txt")));
  EXPECT_TRUE(record_names_book(read_update_record(data / to_path("生成之书7100.upd")),
                                work / "output" / to_path("生成之书7100.txt")));
  EXPECT_EQ(lines_of(file(data / to_path("测试之书.upd")))[2], "8013");

  const std::string text = console.text();
  EXPECT_NE(text.find("urls.txt文件内容符合要求\n\n开始 《测试之书》 的下载\n"), std::string::npos);
  EXPECT_NE(text.find("已完成\n获取详情失败：该小说不存在或禁止网页阅读！（或网络连接异常）\n"
                      "跳过此书籍\n\n开始 《生成之书7100》 的下载\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with("已完成\n共 5 本：完成 3 本，跳过 2 本，失败 0 本\n")) << text;
  const std::string red = std::string(sgr_start(colour::red));
  const std::string reset = std::string(sgr_reset);
  EXPECT_NE(console.raw().find(red + "连接超时，请检查网络连接是否正常。" + reset + "\n" + red +
                               "跳过此书籍" + reset + "\n"),
            std::string::npos);
}

TEST_F(Batch, StopsAtAFailureKeepsFinishedBooksAndReturnsTheMessage) {
  fake_book broken = generated_book("7100", 3, 9001);
  broken.volumes[0].chapters[1].content = "no article";
  site.add_book(broken);
  site.add_book(generated_book("7101", 1, 9101));
  auto result = run("7001\n7100\n7101\n");
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->starts_with("发生错误："));
  EXPECT_TRUE(console.raw().ends_with(std::string(sgr_start(colour::red)) + *result +
                                      std::string(sgr_reset) + "\n"));
  EXPECT_TRUE(exists(work / "output" / to_path("测试之书.txt")));
  EXPECT_TRUE(exists(data / to_path("测试之书.upd")));
  EXPECT_FALSE(exists(work / "output" / to_path("生成之书7100.txt")));
  EXPECT_FALSE(exists(data / to_path("生成之书7100.upd")));
  EXPECT_TRUE(site.requests_to("/page/7101").empty());
}

// The interrupt comes at the second of three chapters, when part of the book has already been
// fetched; no text file may be left for it.
TEST_F(Batch, LetsCtrlCEndTheProgramAndKeepsTheFinishedBooks) {
  site.add_book(generated_book("7100", 3, 9001));
  site.script_chapter("9002", {api_fault::interrupt});
  // Shows that the batch's handler for ordinary errors lets the interrupt through to the caller.
  EXPECT_THROW(run("7001\n7100\n"), user_interrupt);
  EXPECT_TRUE(exists(work / "output" / to_path("测试之书.txt")));
  EXPECT_FALSE(exists(work / "output" / to_path("生成之书7100.txt")));
  EXPECT_EQ(console.text().find("发生错误"), std::string::npos);
}

}  // namespace
}  // namespace qorel
