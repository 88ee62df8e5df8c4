// The site client against the fake site: reading book pages and fetching chapters over HTTP,
// with the console messages of the chapter fetch's attempts.

#include <gtest/gtest.h>

#include "fake_site.h"
#include "platform/console.h"
#include "platform/http.h"
#include "platform/interrupt.h"
#include "site/book_page.h"
#include "site/book_reference.h"
#include "site/chapter_fetch.h"
#include "test_time_http.h"

namespace qorel {
namespace {

using testing::api_fault;
using testing::fake_book;
using testing::page_element;
using testing::sample_book;

// Only text ended by a line break counts as a line: "a\nb\n" gives "a" and "b", "a\nb" gives just
// "a", and empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

class SiteClient : public testing::site_test {
 protected:
  const request_headers agent{"test-agent/1.0"};
  // The half-width colon is deliberate: titles and messages are expected with the full-width "："
  // in its place, while the chapter text has none. The number in the path is the id that requests
  // and scripted faults go by.
  const chapter_entry first{"第1章: 出发", "/reader/8001"};
  const fetch_plan to_site{.site = site_endpoints};  // no pause, no store
};

TEST_F(SiteClient, ReadsABookPageInBothForms) {
  auto text = get_qorel(book_page_url("7001", site_endpoints), "test-agent/1.0", book_form::text);
  EXPECT_EQ(text.title, "测试之书");
  EXPECT_EQ(text.headers.user_agent, "test-agent/1.0");
  EXPECT_EQ(text.chapters.size(), 6u);
  EXPECT_NE(text.content.find("\n测试之书\n连载中 玄幻 12万字\n一本用来测试的书。\n"),
            std::string::npos);

  // Without a user agent the request must carry no such header at all, which the second recorded
  // page request confirms below.
  auto epub = get_qorel(book_page_url("7001", site_endpoints), std::nullopt, book_form::epub);
  EXPECT_EQ(epub.author_name, "测试作者");
  EXPECT_EQ(epub.img_url, site.origin() + "/cover/7001.jpg");
  EXPECT_EQ(epub.volumes.size(), 2u);

  auto pages = site.requests_to("/page/");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].user_agent, "test-agent/1.0");
  EXPECT_FALSE(pages[1].user_agent.has_value());
  EXPECT_TRUE(console.raw().empty());  // the reader prints nothing
}

TEST_F(SiteClient, ReadsAPageWhateverItsStatusAndReportsEachFailureApart) {
  fake_book broken = sample_book();
  // The page body stays whole under status 500, so the title must still be read: the status alone
  // is no failure.
  broken.page_status = 500;
  site.replace_book(broken);
  EXPECT_EQ(get_qorel(book_page_url("7001", site_endpoints), std::nullopt).title, "测试之书");

  // An unknown book still gets a reply, so the failure is an element not found in it rather than
  // an HTTP error.
  EXPECT_THROW(get_qorel(book_page_url("404", site_endpoints), std::nullopt), missing_element);

  // Just the epub form needs the author, so the same page must pass as text and fail as epub.
  broken.dropped = {page_element::author};
  site.replace_book(broken);
  EXPECT_NO_THROW(get_qorel(book_page_url("7001", site_endpoints), std::nullopt, book_form::text));
  EXPECT_THROW(get_qorel(book_page_url("7001", site_endpoints), std::nullopt, book_form::epub),
               missing_element);

  // The port of a site that has just been destroyed is one where nothing listens any more, so the
  // connection itself fails.
  int closed_port = 0;
  {
    testing::fake_site gone;
    closed_port = gone.port();
  }
  EXPECT_THROW(
      get_qorel("http://localhost:" + std::to_string(closed_port) + "/page/1", std::nullopt),
      http_error);
}

TEST_F(SiteClient, APageThatNeverArrivesIsATimeOut) {
  fake_book silent = sample_book();
  // The connection succeeds but the page does not come, so the request can end only by its
  // time-out, which has its own exception type.
  silent.page_stalls = true;
  site.replace_book(silent);
  EXPECT_THROW(get_qorel(book_page_url("7001", site_endpoints), std::nullopt), http_timeout);
}

TEST_F(SiteClient, FetchesAChapterAsTextOrMarkup) {
  // In text form each paragraph starts with a line break, hence the leading one; the epub form
  // keeps the paragraph tags. The title comes from the entry in both, not from the fetched
  // heading.
  auto text = get_api(first, agent, book_form::text, to_site);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->chapter_title, "第1章： 出发");
  EXPECT_EQ(text->chapter_text, "\n第1章 出发\n清晨，他离开了村子。");
  EXPECT_EQ(text->chapter_id, "8001");

  auto markup = get_api(first, agent, book_form::epub, to_site);
  ASSERT_TRUE(markup);
  EXPECT_EQ(markup->chapter_title, "第1章： 出发");
  EXPECT_EQ(markup->chapter_text, "<p>第1章 出发</p><p>清晨，他离开了村子。</p>");

  auto requests = site.requests_to(testing::fake_site::chapter_api_path);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].user_agent, "test-agent/1.0");
  EXPECT_EQ(requests[0].params.at("group_id"), "8001");
  // The target is compared as one string, so the order of the parameters counts too, and the
  // chapter id must stand in both group_id and item_id.
  EXPECT_EQ(requests[0].target,
            std::string(testing::fake_site::chapter_api_path) +
                "?device_platform=android&parent_enterfrom=novel_channel_"
                "search.tab.&aid=2329&platform_id=1&group_id=8001&item_id=8001");
  EXPECT_TRUE(console.raw().empty());  // success prints nothing
}

// Each fault spoils one request, in order, and later requests are answered normally. So {no_data,
// stall} fails the first attempt and retry 1, and retry 2 delivers. Three faults plus a normal
// reply would succeed, yet the row with three prints all retries and the skip.
TEST_F(SiteClient, PrintsTheAttemptMessagesOfEachFailureSequence) {
  const std::string red = "发生异常: ";
  const std::string title_line = "第1章： 出发 获取失败，正在尝试重试...";
  auto retry = [](int n) { return "第 (" + std::to_string(n) + "/3) 次重试获取章节内容"; };
  const std::string skip = "无法获取章节内容: 第1章： 出发，跳过。";
  struct {
    std::vector<api_fault> faults;
    std::vector<std::string> expected;  // red lines are compared by their beginning
    bool delivered;
  } const cases[] = {
      {{api_fault::stall}, {red, title_line, retry(1)}, true},
      {{api_fault::not_json}, {red, title_line, retry(1)}, true},
      {{api_fault::no_content}, {title_line, retry(1)}, true},
      {{api_fault::no_data, api_fault::stall}, {title_line, retry(1), retry(2)}, true},
      {{api_fault::null_data, api_fault::not_json, api_fault::no_data},
       {title_line, retry(1), retry(2), retry(3), skip},
       false},
      {{api_fault::error_status}, {}, true},
  };
  // The red line appears only when the first attempt fails by an exception; a stall or unreadable
  // reply during a retry prints just the next retry line. The title line comes once per chapter,
  // and an error status with a readable body counts as success.
  for (const auto& c : cases) {
    // A console of its own for each case replaces the fixture's until the end of the pass, so the
    // lines counted below come from this case alone.
    testing::scripted_console output;
    site.script_chapter("8001", c.faults);
    auto result = get_api(first, agent, book_form::text, to_site);
    EXPECT_EQ(result.has_value(), c.delivered);

    auto printed = lines_of(output.text());
    // This must stop the test on a mismatch, since the loop below indexes both lists with the same
    // number.
    ASSERT_EQ(printed.size(), c.expected.size()) << output.text();
    for (std::size_t i = 0; i < printed.size(); ++i) {
      if (c.expected[i] == red) {
        // The exception's own words follow the prefix and may vary, so the check asks only that
        // something follows it. Colour is looked up in the raw output because text() removes the
        // codes.
        EXPECT_TRUE(printed[i].starts_with(red) && printed[i].size() > red.size()) << printed[i];
        EXPECT_NE(output.raw().find(std::string(sgr_start(colour::red))), std::string::npos);
      } else {
        EXPECT_EQ(printed[i], c.expected[i]);
      }
    }
  }
}

TEST_F(SiteClient, RaisesEntryAndArticleFailuresToTheCaller) {
  // The link does not have the "/reader/" form of the other entries, so it is refused before
  // anything is sent.
  EXPECT_THROW(get_api({"第1章", "/chapter/8001"}, agent, book_form::text, to_site),
               malformed_entry);
  EXPECT_TRUE(site.requests().empty());  // no request for a malformed entry

  fake_book book = sample_book();
  // Chapter one has no article element at all, and chapter two has two, of which only the first
  // may be returned.
  book.volumes[0].chapters[0].content = "<html><body><p>no article</p></body></html>";
  book.volumes[0].chapters[1].content = "<article><p>one</p></article><article>two</article>";
  site.replace_book(book);
  EXPECT_THROW(get_api(first, agent, book_form::text, to_site), missing_article);
  EXPECT_EQ(get_api({"第2章", "/reader/8002"}, agent, book_form::epub, to_site)->chapter_text,
            "<p>one</p>");

  // Content of the wrong type is raised like a missing article, not retried: the console stays
  // empty to the end.
  site.script_chapter("8003", {api_fault::content_not_text});
  EXPECT_THROW(get_api({"第3章", "/reader/8003"}, agent, book_form::text, to_site),
               missing_article);
  EXPECT_TRUE(console.raw().empty());
}

TEST_F(SiteClient, AnInterruptDuringARequestLeavesAtOnceWithoutAFailedAttempt) {
  // No time-out may race the interrupt: on a busy machine the wait for data could end before
  // the site's thread presses Ctrl+C, and count a failed attempt. Without a limit the request
  // ends only by the interrupt (or, were it lost, by the stalled reply's end).
  const testing::test_time_http no_time_out({.timeout_scale = 0.0});
  site.script_chapter("8001", {api_fault::interrupt});
  EXPECT_THROW(get_api(first, agent, book_form::text, to_site), user_interrupt);
  // A single request shows that the interrupt left the retry loop instead of being taken for a
  // failed attempt and tried again.
  EXPECT_EQ(site.chapter_requests("8001"), 1);
  EXPECT_TRUE(console.raw().empty());
}

TEST_F(SiteClient, AHookSeesEveryReplyBeforeItIsRead) {
  // The first reply arrives with status 200 but cannot be parsed, and the hook must have seen it
  // by then. The retry gets 404 with a readable body, which ends the fetch, so exactly two
  // statuses are recorded.
  site.script_chapter("8001", {api_fault::not_json, api_fault::error_status});
  std::vector<long> statuses;
  auto content = fetch_chapter_content(
      "8001", "标题", agent, {[&](const http_reply& r) { statuses.push_back(r.status); }}, to_site);
  ASSERT_TRUE(content);
  EXPECT_EQ(statuses, (std::vector<long>{200, 404}));
}

TEST_F(SiteClient, AWholeBookTravelsOverOneConnection) {
  site.add_book(testing::generated_book("7100", 50, 50000));
  auto page = get_qorel(book_page_url("7100", site_endpoints), "ua", book_form::text);
  ASSERT_EQ(page.chapters.size(), 50u);
  for (const auto& chapter : page.chapters)
    ASSERT_TRUE(get_api(chapter, page.headers, book_form::text, to_site));
  // One request for the page and one for each of the 50 chapters, so no chapter needed a retry.
  EXPECT_EQ(site.requests().size(), 51u);
  // One for the page, asked by the site's name, one for the 50 chapters, asked by its address.
  EXPECT_EQ(site.connection_count(), 2u);
}

// Each request goes with the time-out and the proxy rule of its kind, as the program made it.
TEST_F(SiteClient, EachRequestGoesWithTheTimeOutAndProxyRuleOfItsKind) {
  // Three requests in all: one for the page and two for chapters, through both the inner fetch and
  // get_api, so both ways must use the same options.
  get_qorel(book_page_url("7001", site_endpoints), "test-agent/1.0", book_form::text);
  ASSERT_TRUE(fetch_chapter_content("8001", "第1章 出发", agent, {}, to_site));
  ASSERT_TRUE(get_api(first, agent, book_form::epub, to_site));
  struct {
    const char* kind;
    std::string path;
    std::chrono::milliseconds timeout;
    bool bypass_proxy;
  } const cases[] = {
      {"book page", "/page/7001", std::chrono::seconds(20), true},
      {"chapter", testing::fake_site::chapter_api_path, std::chrono::seconds(5), true},
  };
  const std::vector<testing::sent_request> sent = site.sent_requests();
  ASSERT_EQ(sent.size(), 3u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    int seen = 0;
    for (const testing::sent_request& request : sent) {
      // A request belongs to a case when its URL contains the case's path; the others are left to
      // their own case.
      if (request.url.find(c.path) == std::string::npos) continue;
      ++seen;
      EXPECT_EQ(request.options.timeout, c.timeout);
      EXPECT_EQ(request.options.bypass_proxy, c.bypass_proxy);
      EXPECT_EQ(request.options.user_agent, "test-agent/1.0");
    }
    // Without this a case whose path matched no request would pass with nothing compared.
    EXPECT_GT(seen, 0);
  }
}

}  // namespace
}  // namespace qorel
