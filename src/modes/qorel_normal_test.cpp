// The whole-book text download against the fake site: the book's bytes, the notice, the start
// chapter, the record, and what is kept when the run is cut short.

#include "modes/qorel_normal.h"

#include <gtest/gtest.h>

#include "encoding/encode.h"
#include "modes/book_text.h"
#include "modes/text_download_test_support.h"
#include "modes/update_record.h"
#include "platform/console.h"
#include "site/book_reference.h"

namespace qorel {
namespace {

using testing::api_fault;
using testing::fake_book;
using testing::generated_book;
using testing::sample_book;

class whole_book : public testing::text_download_test {
 protected:
  void download(const std::string& book_id, const std::string& start_id = "0",
                const std::string& encoding = "utf-8", int path_choice = 0) {
    qorel_n(book_page_url(book_id), encoding, "test-agent/1.0", path_choice, data, start_id,
            config);
  }
  std::vector<std::string> record_of(const std::string& title) {
    return lines_of(file(data / to_path(title + ".upd")));
  }
};

TEST(mid_book_notice, decodes_to_the_same_readable_text_every_time) {
  const std::string notice = mid_book_notice();
  EXPECT_NE(notice.find("Qorel"), std::string::npos);
  EXPECT_EQ(encode_text(notice, "utf-8"), notice);  // valid UTF-8, nothing dropped
  EXPECT_EQ(mid_book_notice(), notice);
}

TEST(find_start_index, takes_the_last_matching_entry_and_falls_back_to_the_first) {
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

TEST_F(whole_book, writes_the_run_with_the_notice_after_the_middle_of_the_directory) {
  struct case_row {
    std::string start_id;
    int first;                  // number of the first chapter of the run, from 1
    std::optional<int> notice;  // number of the chapter the notice follows
  };
  site.add_book(generated_book("7100", 10, 9001));
  // A start id that no entry holds starts at the first chapter, without a message.
  for (const case_row& row :
       std::vector<case_row>{{"0", 1, 6}, {"9004", 4, 9}, {"9006", 6, {}}, {"123456", 1, 6}}) {
    download("7100", row.start_id);
    std::string expected = preamble_of(generated_book("7100", 10, 9001));
    for (int number = row.first; number <= 10; ++number) {
      expected += generated_block(number);
      if (row.notice == number) expected += mid_book_notice();
    }
    EXPECT_EQ(file(work / "生成之书7100.txt"), expected) << row.start_id;

    auto record = record_of("生成之书7100");
    ASSERT_EQ(record.size(), 5u);
    EXPECT_EQ(record[1], book_page_url("7100"));
    EXPECT_EQ(record[2], "9010");
    EXPECT_EQ(record[3], "utf-8");
    EXPECT_EQ(record[4], file_sha256(work / "生成之书7100.txt"));
  }
  EXPECT_NE(
      console.text().find(
          "已获取 第10章 无题\n已保存生成之书7100.txt\n共 10 章：获取 10 章，跳过 0 章\n已完成\n"),
      std::string::npos);
  // Nothing skipped: the report line is green.
  EXPECT_NE(console.raw().find(std::string(sgr_start(colour::green)) + "共 10 章"),
            std::string::npos);
}

TEST_F(whole_book, puts_the_notice_after_the_only_chapter_of_a_one_entry_book) {
  site.add_book(generated_book("7101", 1, 9001));
  download("7101");
  EXPECT_EQ(file(work / "生成之书7101.txt"),
            preamble_of(generated_book("7101", 1, 9001)) + generated_block(1) + mid_book_notice());
}

TEST_F(whole_book, leaves_the_notice_out_when_its_chapter_was_skipped) {
  site.add_book(generated_book("7100", 10, 9001));
  site.script_chapter("9006", {api_fault::no_data, api_fault::no_data, api_fault::no_data});
  download("7100");
  const std::string book = file(work / "生成之书7100.txt");
  EXPECT_EQ(book.find(mid_book_notice()), std::string::npos);
  EXPECT_EQ(book.find("第6章"), std::string::npos);
  EXPECT_NE(console.text().find("无法获取章节内容: 第6章 无题，跳过。"), std::string::npos);
  EXPECT_EQ(record_of("生成之书7100")[2], "9010");
}

TEST_F(whole_book, records_the_last_fetched_chapter_not_a_skipped_last_one) {
  site.add_book(generated_book("7100", 4, 9001));
  site.script_chapter("9004", {api_fault::no_data, api_fault::no_data, api_fault::no_data});
  download("7100");
  EXPECT_EQ(record_of("生成之书7100")[2], "9003");
}

TEST_F(whole_book, starts_at_the_later_of_two_entries_with_the_start_id) {
  fake_book book = generated_book("7100", 10, 9001);
  book.volumes[0].chapters[6].href = "/reader/9003";
  site.add_book(book);
  download("7100", "9003");
  // Entry 6 keeps its own title and links to the content of chapter 9003.
  std::string expected =
      preamble_of(book) + "\n\n\n第7章 无题\n" + two_paragraphs("第3章 无题", "这是第3章。");
  for (int number = 8; number <= 10; ++number) expected += generated_block(number);
  EXPECT_EQ(file(work / "生成之书7100.txt"), expected);
}

TEST_F(whole_book, writes_the_preamble_alone_for_an_empty_directory) {
  fake_book empty = generated_book("7102", 0, 9001);
  site.add_book(empty);
  download("7102");
  EXPECT_EQ(file(work / "生成之书7102.txt"), preamble_of(empty));
  EXPECT_EQ(record_of("生成之书7102")[2], "None");
}

TEST_F(whole_book, saves_the_chapters_gathered_before_ctrl_c_without_a_record) {
  site.add_book(generated_book("7100", 10, 9001));
  site.script_chapter("9004", {api_fault::interrupt});
  download("7100");
  std::string expected = preamble_of(generated_book("7100", 10, 9001));
  for (int number = 1; number <= 3; ++number) expected += generated_block(number);
  EXPECT_EQ(file(work / "生成之书7100.txt"), expected);
  EXPECT_FALSE(exists(data / "生成之书7100.upd"));
  EXPECT_NE(console.text().find("已获取 第3章 无题\n发生异常: \n\n正在尝试保存文件...\n"
                                "共 10 章：获取 3 章，跳过 0 章\n文件已保存！\n"),
            std::string::npos)
      << console.text();
  EXPECT_NE(console.raw().find(std::string(sgr_start(colour::red)) + "发生异常: \n"),
            std::string::npos);
}

TEST_F(whole_book, saves_what_it_has_when_a_chapter_has_no_article) {
  fake_book book = generated_book("7100", 4, 9001);
  book.volumes[0].chapters[2].content = "<html><body>no article</body></html>";
  site.add_book(book);
  download("7100");
  EXPECT_EQ(file(work / "生成之书7100.txt"),
            preamble_of(book) + generated_block(1) + generated_block(2));
  EXPECT_FALSE(exists(data / "生成之书7100.upd"));
  EXPECT_NE(console.text().find("文件已保存！"), std::string::npos);
}

TEST_F(whole_book, drops_what_the_encoding_cannot_represent) {
  fake_book book = generated_book("7101", 1, 9001);
  book.volumes[0].chapters[0].article = "<p>甲😀乙</p><p>한丙</p>";
  site.add_book(book);
  download("7101", "0", "gb2312");
  const std::string expected_text =
      preamble_of(book) + "\n\n\n第1章 无题\n" + two_paragraphs("甲乙", "丙") + mid_book_notice();
  EXPECT_EQ(file(work / "生成之书7101.txt"), encode_text(expected_text, "gb2312"));
  EXPECT_EQ(record_of("生成之书7101")[3], "gb2312");
  EXPECT_EQ(record_of("生成之书7101")[4], file_sha256(work / "生成之书7101.txt"));
}

TEST_F(whole_book, writes_to_a_picked_file_and_records_under_the_title) {
  fs::create_directories(work / "books");
  dialogs.picks.push_back(path_string(work / "books" / "novel.txt"));
  console.answer("n");
  download("7001", "0", "utf-8", 1);
  EXPECT_EQ(dialogs.calls, std::vector<std::string>{"pick_save_file:.txt:测试之书"});
  ASSERT_TRUE(exists(work / "books" / "novel.txt"));
  EXPECT_FALSE(exists(work / "测试之书.txt"));
  EXPECT_NE(console.text().find("已保存测试之书.txt\n"), std::string::npos);
  auto record = record_of("测试之书");
  EXPECT_EQ(record[4], file_sha256(work / "books" / "novel.txt"));
  EXPECT_FALSE(exists(config));
}

TEST_F(whole_book, writes_nothing_when_the_page_cannot_be_read) {
  download("404404");
  int closed_port = 0;
  {
    testing::fake_site gone;
    closed_port = gone.port();
  }
  qorel_n("http://localhost:" + std::to_string(closed_port) + "/page/1", "utf-8", std::nullopt, 0,
          data, "0", config);
  const auto lines = lines_of(console.text());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "获取详情失败：该小说不存在或禁止网页阅读！（或网络连接异常）");
  EXPECT_NE(lines[1].find("无法连接到小说网站"), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 1);  // data
  EXPECT_TRUE(fs::is_empty(data));
}

}  // namespace
}  // namespace qorel
