// The release check: every outcome of asking the release endpoint.

#include "shell/release_check.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "fake_site.h"
#include "scripted_dialogs.h"
#include "shell/run_state.h"

namespace qorel {
namespace {

using testing::canned_reply;

// `dump` escapes line breaks and quotes, so a body may hold several lines.
std::string release(const std::string& tag, const std::string& body) {
  return nlohmann::json{{"tag_name", tag}, {"body", body}}.dump();
}

class ReleaseCheck : public testing::site_test {
 protected:
  // Runs the check; the exit status when it ended the process.
  std::optional<int> run_check(const std::string& now = "v2.10.0") {
    try {
      check_update(now, release_site);
      return std::nullopt;
    } catch (const program_exit& exit) {
      return exit.status;
    }
  }
  std::string page() const { return release_site.release_page_url; }

  endpoints release_site = site_endpoints;
  testing::scripted_dialogs boxes;
};

// Fits the default version of `run_check` only; a test with another version spells out its own
// heading.
constexpr const char* heading = "正在检查更新...\n当前版本: v2.10.0\n";
// The two line breaks at the end are the one of the prompt and the echo of the empty answer.
constexpr const char* failed = ":(  检查更新失败...\n按Enter键继续...\n\n";

TEST_F(ReleaseCheck, NewerReleaseIsAnnouncedAndWaitsForEnter) {
  site.set_release_reply({200, release("v2.10.1", "修复了问题\n新增功能")});
  console.answer("");
  EXPECT_EQ(run_check(), std::nullopt);
  EXPECT_EQ(console.text(), std::string(heading) + "最新的发行版是：v2.10.1\n检测到新版本\n" +
                                "更新可用！请到 " + page() + " 下载最新版\n" +
                                "更新内容:\n修复了问题\n新增功能\n按Enter键继续...\n\n");
  // One check sends one request, without a second attempt.
  EXPECT_EQ(site.requests_to(testing::fake_site::release_api_path).size(), 1u);
}

TEST_F(ReleaseCheck, SameOrOlderReleaseNeedsNoWait) {
  // None is newer than v2.10.0: "2.10" is filled up with a zero, "V" is read as "v", and rc1 comes
  // before its final release.
  for (const char* tag : {"v2.10.0", "2.10", "V2.10.0", "v2.9.9", "v2.10.0rc1"}) {
    // No answer is queued, because this outcome must not wait for Enter.
    testing::scripted_console screen;
    site.set_release_reply({200, release(tag, "说明")});
    EXPECT_EQ(run_check(), std::nullopt) << tag;
    EXPECT_EQ(screen.text(),
              std::string(heading) + "最新的发行版是：" + tag + "\n您正在使用最新版\n");
  }
}

TEST_F(ReleaseCheck, PreReleaseOfALaterVersionIsNewer) {
  // The release numbers are compared before the pre-release part, so 2.11.0 beats 2.10.0 in spite
  // of the b1.
  site.set_release_reply({200, release("v2.11.0b1", "测试版")});
  console.answer("");
  run_check();
  EXPECT_NE(console.text().find("检测到新版本"), std::string::npos);
}

TEST_F(ReleaseCheck, FailuresEndTheCheckWithOneMessage) {
  struct failure_case {
    const char* name;
    canned_reply reply;
  };
  // Each reply fails at another step: parsing, looking up "body", reading null as text, and the
  // test for an object.
  const failure_case cases[] = {
      {"not JSON", {200, "<html>oops</html>"}},
      {"no body", {200, R"({"tag_name":"v3.0"})"}},
      {"null body", {200, R"({"tag_name":"v3.0","body":null})"}},
      {"not an object", {200, R"(["tag_name"])"}},
  };
  for (const failure_case& c : cases) {
    testing::scripted_console screen;
    screen.answer("");
    site.set_release_reply(c.reply);
    EXPECT_EQ(run_check(), std::nullopt) << c.name;
    EXPECT_EQ(screen.text(), std::string(heading) + failed) << c.name;
  }
}

TEST_F(ReleaseCheck, TagThatIsNoVersionIsPrintedThenFails) {
  // The text starts with neither a number nor "v" and a number, so parsing throws, but only after
  // the tag has been printed.
  site.set_release_reply({200, release("release-2", "说明")});
  console.answer("");
  EXPECT_EQ(run_check(), std::nullopt);
  EXPECT_EQ(console.text(), std::string(heading) + "最新的发行版是：release-2\n" + failed);
}

TEST_F(ReleaseCheck, ErrorStatusAndMissingTagHaveTheirOwnMessages) {
  // The body holds a usable tag, yet it is not looked at under status 404.
  site.set_release_reply({404, R"({"tag_name":"v9"})"});
  console.answer("");
  run_check();
  EXPECT_EQ(console.text(), std::string(heading) + "请求失败，状态码：404\n按Enter键继续...\n\n");

  testing::scripted_console screen;
  screen.answer("");
  // A description alone is not enough; the missing tag is noticed first.
  site.set_release_reply({200, R"({"name":"x","body":"y"})"});
  run_check();
  EXPECT_EQ(screen.text(), std::string(heading) + "未获取到发行版信息。\n按Enter键继续...\n\n");
}

TEST_F(ReleaseCheck, UnreachableEndpointIsAFailedCheck) {
  release_site.release_api_url = "http://127.0.0.1:1/release";
  console.answer("");
  EXPECT_EQ(run_check(), std::nullopt);
  EXPECT_EQ(console.text(), std::string(heading) + failed);
}

TEST_F(ReleaseCheck, ImportantUpdateOpensThePageOnOkOnly) {
  // With two markers in one body the update marker wins, and no notification is printed.
  const std::string body = "!important! 请更新 |notification|";
  site.set_release_reply({200, release("v3.0.0", body)});
  // `false` stands for Cancel, `true` below for OK.
  boxes.confirms = {false};
  EXPECT_EQ(run_check(), std::nullopt);
  EXPECT_EQ(console.text(), heading);  // Cancel: nothing more, no comparison
  ASSERT_EQ(boxes.messages.size(), 1u);
  EXPECT_EQ(boxes.messages[0], "检测到重要更新！\n更新内容:\n" + body + "\n点击确定前往下载");

  boxes.confirms = {true};
  EXPECT_EQ(run_check(), 0);
  // The calls of both runs add up here: two boxes, but one browser start, after the OK.
  EXPECT_EQ(boxes.calls, (std::vector<std::string>{"confirm:重要更新", "confirm:重要更新",
                                                   "browser:" + page()}));
}

TEST_F(ReleaseCheck, VeryImportantUpdateOpensThePageAfterTheBox) {
  // The tag equals the running version, which shows that the marker works without a newer release.
  site.set_release_reply({200, release("v2.10.0", "!very important! 必须更新")});
  EXPECT_EQ(run_check(), 0);
  EXPECT_EQ(boxes.calls, (std::vector<std::string>{"info:非常重要更新", "browser:" + page()}));
  EXPECT_EQ(boxes.messages[0],
            "检测到非常重要更新！\n更新内容:\n!very important! 必须更新\n点击确定前往下载");
}

TEST_F(ReleaseCheck, WithoutADesktopTheBoxesFail) {
  boxes.desktop = false;  // and no queued confirms: both kinds of box are unavailable
  // A box that cannot be shown ends in the failed check; v3 is not announced as a newer version
  // instead.
  for (const char* body : {"!important!", "!very important!"}) {
    testing::scripted_console screen;
    screen.answer("");
    site.set_release_reply({200, release("v3", body)});
    EXPECT_EQ(run_check(), std::nullopt) << body;
    EXPECT_EQ(screen.text(), std::string(heading) + failed) << body;
  }
}

TEST_F(ReleaseCheck, NotificationIsPrintedWithoutComparing) {
  // This tag would make the comparison throw, so a clean end proves that it was not reached.
  site.set_release_reply({200, release("not a version", "|notification| 服务器维护")});
  console.answer("");
  EXPECT_EQ(run_check(), std::nullopt);
  EXPECT_EQ(console.text(),
            std::string(heading) + "检测到通知：\n|notification| 服务器维护\n按Enter键继续...\n\n");
}

TEST_F(ReleaseCheck, CtrlCAtAWaitCountsAsAFailedCheck) {
  site.set_release_reply({200, release("v9.0.0", "新版")});
  // Ctrl+C ends the wait after the announcement; the empty answer serves the second wait, under
  // the failure message.
  console.interrupt().answer("");
  EXPECT_EQ(run_check(), std::nullopt);
  EXPECT_TRUE(console.text().ends_with("按Enter键继续...\n" + std::string(failed)))
      << console.text();
}

TEST_F(ReleaseCheck, TestVersionsSkipTheCheck) {
  for (const char* now : {"v2.11.0beta1", "v3.0-dev", "v3.0alpha"}) {
    testing::scripted_console screen;
    screen.answer("");
    EXPECT_EQ(run_check(now), std::nullopt);
    // There is one line break at the end, not two, because this wait passes its prompt without
    // one.
    EXPECT_EQ(screen.text(),
              std::string("正在检查更新...\n当前版本: ") + now +
                  "\n测试版本，检查更新已关闭！\n注意！您正在使用测试/预览版本！\n"
                  "该版本可能极不稳定，不建议在生产环境中使用！\n按Enter键继续...\n");
  }
  EXPECT_TRUE(site.requests_to(testing::fake_site::release_api_path).empty());

  // "Beta" with a capital letter is no test version.
  testing::scripted_console screen;
  screen.answer("");
  // Only the number of requests matters here, not the outcome of the check.
  EXPECT_EQ(run_check("v2.10.0Beta"), std::nullopt);
  EXPECT_EQ(site.requests_to(testing::fake_site::release_api_path).size(), 1u);
}

}  // namespace
}  // namespace qorel
