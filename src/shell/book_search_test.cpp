// The book search against the fake site: the query sent, the list printed, the choice, Ctrl+C
// and replies the search cannot read.

#include "shell/book_search.h"

#include <gtest/gtest.h>

#include <thread>

#include "fake_site.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "shell_test_support.h"
#include "silent_listener.h"

namespace qorel {
namespace {

using testing::canned_reply;
using testing::fake_site;
using testing::search_entry;

class BookSearch : public testing::site_test {
 protected:
  // The endpoints of the fake site with the novel site at `origin`.
  endpoints site_at(const std::string& origin) const {
    // Works on a copy, so the fixture's own endpoints stay as they are.
    endpoints elsewhere = site_endpoints;
    elsewhere.site_origin = origin;
    return elsewhere;
  }

  testing::started_with_site started{site_endpoints};

  void three_results() {
    // The last field is raw JSON: 1000 and 3.5 go out as numbers, "12万" as a string with its
    // quotes, and the list must show all three as plain text.
    site.set_search_results({{"第一本", "甲", "101", "1000"},
                             {"第二本", "乙", "102", "\"12万\""},
                             {"第三本", "丙", "103", "3.5"}});
  }
};

TEST_F(BookSearch, KeywordIsSentAsPercentEncodedUtf8) {
  // No results are set, so the list is empty and the interrupt arrives at the choice prompt, after
  // the one request has been sent.
  console.answer("中 a~-._/+&").interrupt();
  EXPECT_EQ(search(), std::nullopt);
  const auto sent = site.requests_to(fake_site::search_path);
  ASSERT_EQ(sent.size(), 1u);
  // A space becomes %20 and not "+", a typed "+" becomes %2B, and "&" becomes %26, so it cannot
  // start a new parameter. The marks ~ - . _ stay as typed, and 中 goes out as its three UTF-8
  // bytes.
  EXPECT_EQ(sent[0].target, std::string(fake_site::search_path) +
                                "?filter=127,127,127,127&page_count=10&page_index=0&query_type=0"
                                "&query_word=%E4%B8%AD%20a~-._%2F%2B%26");
  EXPECT_EQ(sent[0].user_agent, std::nullopt);
  EXPECT_EQ(site.search_queries(), std::vector<std::string>{"中 a~-._/+&"});
}

TEST_F(BookSearch, EmptyKeywordIsAnEmptyQueryWord) {
  // An empty keyword is searched for like any other; the prompt does not refuse it.
  console.answer("").interrupt();
  search();
  const auto sent = site.requests_to(fake_site::search_path);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].target.ends_with("&query_word=")) << sent[0].target;
}

TEST_F(BookSearch, ListsResultsAndReturnsThePickedId) {
  three_results();
  // "0" and "4" lie outside 1..3, and "R" and "r " are not exactly "r", so each is refused without
  // a new search. "3" picks index 2, whose id is 103.
  console.answer("书").answer("0").answer("4").answer("R").answer("r ").answer("3");
  EXPECT_EQ(search(), "103");
  EXPECT_EQ(console.text(),
            "请输入搜索关键词（按下Ctrl+C返回）：书\n"
            "1. 名称：第一本 作者：甲 ID：101 字数：1000\n"
            "2. 名称：第二本 作者：乙 ID：102 字数：12万\n"
            "3. 名称：第三本 作者：丙 ID：103 字数：3.5\n"
            "请选择一个结果, 输入r以重新搜索：0\n"
            "输入无效，请重新输入。\n"
            "请选择一个结果, 输入r以重新搜索：4\n"
            "输入无效，请重新输入。\n"
            "请选择一个结果, 输入r以重新搜索：R\n"
            "输入无效，请重新输入。\n"
            "请选择一个结果, 输入r以重新搜索：r \n"
            "输入无效，请重新输入。\n"
            "请选择一个结果, 输入r以重新搜索：3\n");
}

TEST_F(BookSearch, EmptyListOffersOnlyANewSearchOrCtrlC) {
  // With no results even "1" is refused. "r" leads to a second request, and the interrupt then
  // comes at the second choice prompt.
  console.answer("无").answer("1").answer("r").answer("又一次").interrupt();
  EXPECT_EQ(search(), std::nullopt);
  EXPECT_EQ(console.text(),
            "请输入搜索关键词（按下Ctrl+C返回）：无\n"
            "请选择一个结果, 输入r以重新搜索：1\n"
            "输入无效，请重新输入。\n"
            "请选择一个结果, 输入r以重新搜索：r\n"
            "<clear>\n"
            "请输入搜索关键词（按下Ctrl+C返回）：又一次\n"
            "请选择一个结果, 输入r以重新搜索：");
  EXPECT_EQ(site.search_queries().size(), 2u);
}

TEST_F(BookSearch, UnreadableRepliesAreReportedAndTheKeywordAskedAgain) {
  // In order: no JSON, no "data", an object where the list belongs, an entry without its word
  // count, a name that is a number, and an id that is not a plain one. A single bad entry makes
  // the whole reply unreadable.
  const char* replies[] = {
      "<html>not json</html>",
      R"({"code":0})",
      R"({"data":{"search_book_data_list":{}}})",
      R"({"data":{"search_book_data_list":[{"book_name":"书","author":"甲","book_id":"1"}]}})",
      R"({"data":{"search_book_data_list":[{"book_name":1,"author":"甲","book_id":"1","word_count":1}]}})",
      R"({"data":{"search_book_data_list":[{"book_name":"书","author":"甲","book_id":"../1","word_count":1}]}})",
  };
  for (const char* body : replies) {
    testing::scripted_console screen;
    site.set_search_reply(canned_reply{200, body});
    // The interrupt is meant for the second keyword prompt; reaching it shows that the search went
    // on after the error.
    screen.answer("书").interrupt();
    EXPECT_EQ(search(), std::nullopt) << body;
    const std::string shown = screen.text();
    EXPECT_NE(shown.find("无法读取搜索结果"), std::string::npos) << body;
    EXPECT_TRUE(shown.ends_with("请输入搜索关键词（按下Ctrl+C返回）：")) << shown;
    EXPECT_NE(screen.raw().find(sgr_start(colour::red)), std::string::npos);
  }
}

TEST_F(BookSearch, NumericIdAndAnyStatusAreAccepted) {
  // The body decides, not the status: a readable list sent with 500 is used. The id comes as the
  // JSON number 77 and is returned as text.
  site.set_search_reply(canned_reply{
      500,
      R"({"data":{"search_book_data_list":[{"book_name":"书","author":"甲","book_id":77,"word_count":"5"}]}})"});
  console.answer("书").answer("1");
  EXPECT_EQ(search(), "77");
}

TEST_F(BookSearch, FailedRequestIsReportedAndTheKeywordAskedAgain) {
  const testing::started_with_site nowhere(site_at("http://127.0.0.1:1"));  // nothing listens
  console.answer("书").interrupt();
  EXPECT_EQ(search(), std::nullopt);
  EXPECT_NE(console.text().find("搜索请求失败："), std::string::npos);
  EXPECT_TRUE(console.text().ends_with("请输入搜索关键词（按下Ctrl+C返回）："));
}

TEST_F(BookSearch, CtrlCWhileTheSiteIsSilentReturnsNothing) {
  testing::silent_listener silent;
  const testing::started_with_site searching(
      site_at("http://localhost:" + std::to_string(silent.port())));
  console.answer("书");
  // Waits for the client to connect before pressing, so that the interrupt falls into the running
  // request and not into the keyword prompt.
  std::thread presser([&] {
    silent.wait_for_client();
    deliver_interrupt();
  });
  EXPECT_EQ(search(), std::nullopt);
  presser.join();
  // No red line and no second prompt: find_books does not catch user_interrupt, so it passes
  // through to search, which returns nothing.
  EXPECT_EQ(console.text(), "请输入搜索关键词（按下Ctrl+C返回）：书\n");
}

}  // namespace
}  // namespace qorel
