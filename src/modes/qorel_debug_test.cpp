// The debug download: the traced page read and chapter attempts, the custom User-Agent, and the
// rules in which it differs from the whole-book download.

#include "modes/qorel_debug.h"

#include <gtest/gtest.h>

#include "modes/book_text.h"
#include "platform/console.h"
#include "site/book_reference.h"
#include "site/chapter_fetch.h"
#include "text_download_test_support.h"

namespace qorel {
namespace {

using testing::api_fault;
using testing::fake_book;
using testing::generated_book;
using testing::page_element;

class DebugDownload : public testing::text_download_test {
 protected:
  void download(const std::string& book_id, const std::string& agent = "my-agent/2.0") {
    qorel_d(request_for(book_page_url(book_id, site_endpoints), "utf-8", agent), folders());
  }
  // The printed lines from the first one that starts with `first` on.
  std::vector<std::string> lines_from(const std::string& first) const {
    auto lines = lines_of(console.text());
    auto at = std::find_if(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.starts_with(first); });
    return {at, lines.end()};
  }
  static constexpr const char* page_missing =
      "获取详情失败：该小说不存在或禁止网页阅读！（或网络连接异常）";
};

TEST_F(DebugDownload, TracesThePageStepsUpToAMissingElement) {
  struct case_row {
    page_element dropped;
    std::vector<std::string> lines;
  };
  // The rows follow the order in which the page is read. Without a title nothing is traced;
  // without the info the two title steps are; without the abstract the info step is traced as
  // well.
  for (const case_row& row : std::vector<case_row>{
           {page_element::title, {page_missing}},
           {page_element::info,
            {"[DEBUG]已获取小说标题", "[DEBUG]已尝试替换非法字符", page_missing}},
           {page_element::abstract,
            {"[DEBUG]已获取小说标题", "[DEBUG]已尝试替换非法字符", "[DEBUG]已获取小说信息",
             page_missing}},
       }) {
    fake_book book = generated_book("7100", 2, 9001);
    book.dropped = {row.dropped};
    // The rows share book id 7100, so each one replaces the book of the row before.
    site.replace_book(book);
    // The console text grows over the rows; remembering its length lets each row compare just its
    // own output.
    const std::size_t printed = console.text().size();
    download("7100");
    EXPECT_EQ(lines_of(console.text().substr(printed)), row.lines);
  }
  // Checked after the loop, so it holds for the three rows together: a page that fails leads to no
  // chapter request, no metadata and no book file.
  EXPECT_EQ(site.chapter_requests("9001"), 0);
  EXPECT_TRUE(fs::is_empty(data));
  EXPECT_FALSE(exists(work / to_path("生成之书7100.txt")));
}

TEST_F(DebugDownload, TracesAFirstReplyThatIsNotJson) {
  site.add_book(generated_book("7100", 1, 9001));
  site.script_chapter("9001", {api_fault::not_json});
  download("7100");
  const auto lines = lines_from("[DEBUG]正在获取章节");
  ASSERT_EQ(lines.size(), 13u) << console.text();
  const std::vector<std::string> before_failure = {
      "[DEBUG]正在获取章节:第1章 无题", "[DEBUG]章节id:9001",
      "[DEBUG]api网址:" + chapter_api_url("9001", site_endpoints), "[DEBUG]HTTP状态码:200（成功）"};
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), before_failure);
  EXPECT_TRUE(lines[4].starts_with("发生异常: ")) << lines[4];
  const std::vector<std::string> after_failure = {"第1章 无题 获取失败，正在尝试重试...",
                                                  "第 (1/3) 次重试获取章节内容",
                                                  "[DEBUG]HTTP状态码:200（成功）",
                                                  "已获取 第1章 无题",
                                                  "已保存生成之书7100.txt",
                                                  "[DEBUG]已保存.upd更新元数据文件到用户文件夹",
                                                  "共 1 章：获取 1 章，跳过 0 章",
                                                  "已完成"};
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.end()), after_failure);
  EXPECT_NE(console.raw().find(std::string(sgr_start(colour::yellow)) + "[DEBUG]章节id:9001"),
            std::string::npos);
}

TEST_F(DebugDownload, TracesEvery404ReplyWithoutDataAndRecordsTheSkippedChapter) {
  site.add_book(generated_book("7100", 2, 9001));
  site.script_chapter("9002", {api_fault::not_found, api_fault::not_found, api_fault::not_found});
  download("7100");
  const std::vector<std::string> expected = {
      "[DEBUG]正在获取章节:第2章 无题",
      "[DEBUG]章节id:9002",
      "[DEBUG]api网址:" + chapter_api_url("9002", site_endpoints),
      "[DEBUG]HTTP状态码:404（页面不存在）",
      "第2章 无题 获取失败，正在尝试重试...",
      "第 (1/3) 次重试获取章节内容",
      "[DEBUG]HTTP状态码:404（页面不存在）",
      "第 (2/3) 次重试获取章节内容",
      "[DEBUG]HTTP状态码:404（页面不存在）",
      "第 (3/3) 次重试获取章节内容",
      "无法获取章节内容: 第2章 无题，跳过。",
      "已保存生成之书7100.txt",
      "[DEBUG]已保存.upd更新元数据文件到用户文件夹",
      "共 2 章：获取 1 章，跳过 1 章",
      "第2章 无题",
      "已完成"};
  EXPECT_EQ(lines_from("[DEBUG]正在获取章节:第2章"), expected);
  // A skipped chapter makes the report line yellow.
  EXPECT_NE(console.raw().find(std::string(sgr_start(colour::yellow)) + "共 2 章"),
            std::string::npos);
  // Unlike the whole-book download, the skipped last chapter is the one recorded.
  EXPECT_EQ(lines_of(file(data / to_path("生成之书7100.upd")))[2], "9002");
  EXPECT_EQ(file(work / to_path("生成之书7100.txt")),
            preamble_of(generated_book("7100", 2, 9001)) + generated_block(1));
}

TEST_F(DebugDownload, SendsTheCustomUserAgentWithEveryRequest) {
  site.add_book(generated_book("7100", 3, 9001));
  site.script_chapter("9002", {api_fault::no_data});
  download("7100", "custom agent 1");
  const auto requests = site.requests();
  // An exact count makes sure the retry is among the requests whose User-Agent is checked: 1 + 3 +
  // 1 = 5.
  ASSERT_EQ(requests.size(), 5u);  // the page, three chapters, one retry
  for (const auto& request : requests)
    EXPECT_EQ(request.user_agent, "custom agent 1") << request.target;
}

TEST_F(DebugDownload, KeepsTheChapterTitleAsThePageGivesIt) {
  fake_book book = generated_book("7101", 1, 9001);
  // The book title has its colon and question mark replaced by full-width ones, in the file name
  // and in the preamble alike. The same characters in the chapter title stay as they are, since
  // that title names no file here.
  book.title = "书名:测试?";
  book.volumes[0].chapters[0].title = "第1章: 开始?";
  book.volumes[0].chapters[0].article = "<p>正文</p>";
  site.add_book(book);
  download("7101");
  EXPECT_EQ(file(work / to_path("书名：测试？.txt")),
            text_preamble("书名：测试？", book.info, book.intro) + "\n\n\n第1章: 开始?\n\n正文" +
                mid_book_notice());
  EXPECT_NE(console.text().find("已获取 第1章: 开始?\n已保存书名：测试？.txt\n"),
            std::string::npos);
}

TEST_F(DebugDownload, SavesThePartialBookOnCtrlC) {
  site.add_book(generated_book("7100", 3, 9001));
  // The interrupt comes while chapter 2 is fetched, when chapter 1 is already in the book.
  site.script_chapter("9002", {api_fault::interrupt});
  // Returns normally, unlike the chapter-per-file download, which passes the interrupt on to the
  // dialogue.
  download("7100");
  EXPECT_EQ(file(work / to_path("生成之书7100.txt")),
            preamble_of(generated_book("7100", 3, 9001)) + generated_block(1));
  // A partial book gets no update metadata.
  EXPECT_FALSE(exists(data / to_path("生成之书7100.upd")));
  // The interrupted chapter and the one after it count neither as fetched nor as skipped, so the
  // line gives 3 chapters, 1 fetched and 0 skipped.
  EXPECT_NE(console.text().find(
                "发生异常: \n\n正在尝试保存文件...\n共 3 章：获取 1 章，跳过 0 章\n文件已保存！\n"),
            std::string::npos);
}

}  // namespace
}  // namespace qorel
