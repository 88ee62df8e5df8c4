// The command line of the real program (qorel_testbed) against the fake site: standard output and
// standard error as pipes, as a scheduled task sees them. Every wait has a deadline.

// POSIX only: the child process comes from fork and exec.
#ifndef _WIN32

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fake_site.h"
#include "platform/files.h"
#include "shell/shell_test_support.h"

namespace qorel {
namespace {

using nlohmann::json;
using clock_type = std::chrono::steady_clock;
constexpr auto patience = std::chrono::seconds(30);

struct run_result {
  int status = -1;  // -1: still running at the deadline (killed)
  std::string out;
  std::string err;

  std::vector<json> json_lines() const {
    std::vector<json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
  }
};

// Runs the testbed with `arguments` in `work` with HOME at `home`. `on_error_output` sees
// standard error as it grows and may act on the process (press Ctrl+C).
run_result run_testbed(const std::vector<std::string>& arguments, const fs::path& home,
                       const fs::path& work,
                       const std::function<void(const std::string&, pid_t)>& on_error_output = {}) {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    close(out_pipe[0]);
    close(err_pipe[0]);
    // Standard input at its end, as under cron: nothing may be asked.
    FILE* null_input = std::freopen("/dev/null", "r", stdin);
    if (null_input == nullptr || chdir(work.c_str()) != 0) _exit(126);
    setenv("HOME", home.c_str(), 1);
    std::vector<char*> argv;
    static std::string program = QOREL_TESTBED_PATH;
    argv.push_back(program.data());
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  run_result result;
  bool out_open = true, err_open = true;
  const auto deadline = clock_type::now() + patience;
  while ((out_open || err_open) && clock_type::now() < deadline) {
    pollfd fds[2] = {{out_pipe[0], static_cast<short>(out_open ? POLLIN : 0), 0},
                     {err_pipe[0], static_cast<short>(err_open ? POLLIN : 0), 0}};
    if (poll(fds, 2, 100) <= 0) continue;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      std::string& target = i == 0 ? result.out : result.err;
      if (n <= 0) {
        (i == 0 ? out_open : err_open) = false;
        continue;
      }
      target.append(buffer, static_cast<std::size_t>(n));
      if (i == 1 && on_error_output) on_error_output(result.err, pid);
    }
  }
  if (out_open || err_open) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!out_open && !err_open && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  close(out_pipe[0]);
  close(err_pipe[0]);
  return result;
}

class CommandLineRun : public ::testing::Test {
 protected:
  CommandLineRun()
      : home_(testing::fresh_folder("cli-home")), work_(testing::fresh_folder("cli-work")) {
    fs::copy(fs::path(QOREL_SOURCE_DIR) / "assets", work_ / "assets", fs::copy_options::recursive);
    site.add_book(testing::sample_book());
  }
  ~CommandLineRun() override {
    std::error_code ignored;
    fs::remove_all(home_, ignored);
    fs::remove_all(work_, ignored);
  }

  void accept_agreement() const {
    const endpoints e = site.endpoint_settings();
    fs::create_directories(home_ / "qorel_data");
    write_bytes(home_ / "qorel_data" / "eula.txt",
                "eula_url: " + e.doc_base_url + "EULA.md\nlicense_url: " + e.doc_base_url +
                    "LICENSE.md\nagreed: \nyes\neula_date: \n2024-05-01\n\n");
  }

  run_result run(std::vector<std::string> command,
                 const std::function<void(const std::string&, pid_t)>& on_error_output = {}) {
    const endpoints e = site.endpoint_settings();
    std::vector<std::string> arguments = {
        "--site-origin",      e.site_origin,      "--content-api-origin", e.content_api_origin,
        "--share-link-host",  e.share_link_host,  "--release-api-url",    e.release_api_url,
        "--release-page-url", e.release_page_url, "--doc-base-url",       e.doc_base_url};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return run_testbed(arguments, home_, work_, on_error_output);
  }

  // Chapter requests the site answered, by chapter id.
  std::set<std::string> requested_chapters() const {
    std::set<std::string> ids;
    for (const auto& r : site.requests_to(testing::fake_site::chapter_api_path))
      ids.insert(r.params.at("item_id"));
    return ids;
  }

  std::string absolute(const fs::path& path) const {
    return path_string(fs::weakly_canonical(path));
  }

  testing::fake_site site;
  fs::path home_;
  fs::path work_;
};

TEST_F(CommandLineRun, DownloadPrintsOneJsonLineWhoseCountsMatchTheSiteRequests) {
  accept_agreement();
  const run_result r = run({"download", "7001"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<json> lines = r.json_lines();
  ASSERT_EQ(lines.size(), 1u) << r.out;
  const json& line = lines[0];
  EXPECT_EQ(line["book"], "7001");
  EXPECT_EQ(line["title"], "测试之书");
  EXPECT_EQ(line["file"], absolute(work_ / "测试之书.txt"));
  EXPECT_EQ(line["format"], "text");
  EXPECT_EQ(line["chapters"], 6);
  EXPECT_EQ(line["fetched"], requested_chapters().size());
  EXPECT_EQ(line["fetched"], 6);
  EXPECT_EQ(line["reused"], 0);
  EXPECT_EQ(line["skipped"], json::array());
  EXPECT_EQ(line["dropped_characters"], 0);
  EXPECT_EQ(line["status"], "complete");
  EXPECT_TRUE(line["error"].is_null());
  EXPECT_NE(read_file(work_ / "测试之书.txt").find("第6章 启程"), std::string::npos);
  EXPECT_TRUE(fs::exists(home_ / "qorel_data" / "测试之书.upd"));
  // The dialogue's messages on standard error, without colour codes (not a terminal).
  EXPECT_NE(r.err.find("共 6 章：获取 6 章，跳过 0 章\n已完成"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
}

TEST_F(CommandLineRun, AChapterThatFailsItsThreeAttemptsGivesStatusThreeAndIsNamed) {
  accept_agreement();
  site.script_chapter("8012", {testing::api_fault::not_json, testing::api_fault::no_data,
                               testing::api_fault::not_json});
  const run_result r = run({"download", "7001", "--format", "epub"});
  EXPECT_EQ(r.status, 3) << r.err;
  const std::vector<json> lines = r.json_lines();
  ASSERT_EQ(lines.size(), 1u) << r.out;
  EXPECT_EQ(lines[0]["status"], "partial");
  EXPECT_EQ(lines[0]["format"], "epub");
  EXPECT_EQ(lines[0]["chapters"], 6);
  EXPECT_EQ(lines[0]["fetched"], 5);
  EXPECT_EQ(site.chapter_requests("8012"), 3);
  EXPECT_EQ(lines[0]["skipped"], json::parse(R"([{"id": "8012", "title": "第5章 夜谈"}])"));
  EXPECT_TRUE(fs::exists(work_ / "测试之书.epub"));
  EXPECT_NE(r.err.find("共 6 章：获取 5 章，跳过 1 章\n第5章 夜谈\n文件已保存！"),
            std::string::npos)
      << r.err;
}

TEST_F(CommandLineRun, ABookThatCannotBeReadFailsWithStatusOne) {
  accept_agreement();
  const run_result r = run({"download", "9999", "--format", "chapters"});
  EXPECT_EQ(r.status, 1) << r.err;
  const std::vector<json> lines = r.json_lines();
  ASSERT_EQ(lines.size(), 1u) << r.out;
  EXPECT_EQ(lines[0]["status"], "failed");
  EXPECT_EQ(lines[0]["book"], "9999");
  EXPECT_TRUE(lines[0]["file"].is_null());
  EXPECT_FALSE(lines[0]["error"].is_null());
  EXPECT_NE(r.err.find("获取详情失败"), std::string::npos) << r.err;
}

TEST_F(CommandLineRun, OutputIsTheBookFileOrAnExistingFolderForTheDefaultName) {
  accept_agreement();
  fs::create_directories(work_ / "书库");
  struct output_case {
    std::vector<std::string> options;
    fs::path expected;
  };
  const output_case cases[] = {
      {{"--output", "书库/我的书.txt"}, work_ / "书库" / "我的书.txt"},
      {{"--output", "书库"}, work_ / "书库" / "测试之书.txt"},
      {{"--output", "书库/", "--format", "epub"}, work_ / "书库" / "测试之书.epub"},
      {{"--output", "书库", "--format", "chapters", "--from", "8011"}, work_ / "书库" / "测试之书"},
      {{"--output", "分章", "--format", "chapters"}, work_ / "分章"},
  };
  for (const output_case& c : cases) {
    std::vector<std::string> command = {"download", "7001"};
    command.insert(command.end(), c.options.begin(), c.options.end());
    const run_result r = run(command);
    EXPECT_EQ(r.status, 0) << c.options[1] << r.err;
    const std::vector<json> lines = r.json_lines();
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(lines[0]["file"], absolute(c.expected)) << c.options[1];
    EXPECT_TRUE(fs::exists(c.expected)) << path_string(c.expected);
  }
  // A book file in a missing folder fails before any chapter is fetched.
  const std::size_t chapters_before = site.requests_to(testing::fake_site::chapter_api_path).size();
  const run_result missing = run({"download", "7001", "--output", "无此文件夹/书.txt"});
  EXPECT_EQ(missing.status, 1) << missing.err;
  EXPECT_NE(missing.err.find("保存文件夹不存在"), std::string::npos) << missing.err;
  EXPECT_EQ(site.requests_to(testing::fake_site::chapter_api_path).size(), chapters_before);
  EXPECT_TRUE(fs::exists(work_ / "书库" / "测试之书" / "第4章 客栈.txt"));
  EXPECT_FALSE(fs::exists(work_ / "书库" / "测试之书" / "第1章 出发.txt"));
  EXPECT_TRUE(fs::exists(work_ / "分章" / "第1章 出发.txt"));
}

TEST_F(CommandLineRun, UsageErrorsGiveStatusTwoAndTheUsageText) {
  accept_agreement();
  struct usage_case {
    std::vector<std::string> command;
    std::string message;
  };
  const usage_case cases[] = {
      {{"download", "7001", "--quiet"}, "未知的选项：--quiet"},
      {{"download"}, "缺少 BOOK"},
      {{"download", "7001", "--format", "epub", "--from", "8002"}, "epub模式不支持指定开始章节id"},
      {{"download", "7001", "--encoding", "gb18031"}, "未知的编码：gb18031；相近的编码：gb18030"},
  };
  for (const usage_case& c : cases) {
    const run_result r = run(c.command);
    EXPECT_EQ(r.status, 2) << c.message << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("用法："), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(site.requests().empty());
}

TEST_F(CommandLineRun, EveryCommandRefusesBeforeTheAgreementWasAccepted) {
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"download", "7001"}, std::vector<std::string>{"update", "."},
        std::vector<std::string>{"search", "书"}}) {
    const run_result r = run(command);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("请先不带参数运行本程序"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(site.requests().empty());
}

TEST_F(CommandLineRun, SearchPrintsIdTitleAndAuthorSeparatedByTabs) {
  accept_agreement();
  site.set_search_results({{"测试之书", "测试作者", "7001"}, {"雾港来信", "林\t雾", "9101"}});
  const run_result r = run({"search", "书 名"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "7001\t测试之书\t测试作者\n9101\t雾港来信\t林 雾\n");
  EXPECT_EQ(site.search_queries(), std::vector<std::string>{"书 名"});
}

TEST_F(CommandLineRun, UpdateOfAFolderHoldingATextAndAnEpubBook) {
  accept_agreement();
  fs::create_directories(work_ / "书库");
  ASSERT_EQ(run({"download", "7001", "--output", "书库"}).status, 0);
  ASSERT_EQ(run({"download", "7001", "--output", "书库", "--format", "epub"}).status, 0);
  const fs::path text = work_ / "书库" / "测试之书.txt";
  const fs::path epub = work_ / "书库" / "测试之书.epub";
  const auto epub_time = fs::last_write_time(epub);

  // Nothing new: both unchanged, the EPUB book not rewritten.
  std::size_t before = site.requests_to(testing::fake_site::chapter_api_path).size();
  run_result r = run({"update", "书库"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<json> lines = r.json_lines();
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_EQ(lines[0]["format"], "epub");
  EXPECT_EQ(lines[0]["status"], "unchanged");
  EXPECT_EQ(lines[0]["reused"], 6);
  EXPECT_EQ(lines[1]["format"], "text");
  EXPECT_EQ(lines[1]["status"], "unchanged");
  EXPECT_EQ(lines[1]["chapters"], 0);
  EXPECT_EQ(site.requests_to(testing::fake_site::chapter_api_path).size(), before);
  EXPECT_EQ(fs::last_write_time(epub), epub_time);

  // One new chapter: fetched once for each book; the EPUB book reuses the other six.
  testing::fake_book grown = testing::sample_book();
  grown.volumes[1].chapters.push_back({"8014", "第7章 归来", "<p>他回来了。</p>", {}, {}});
  site.replace_book(grown);
  r = run({"update", path_string(epub), path_string(text)});
  EXPECT_EQ(r.status, 0) << r.err;
  lines = r.json_lines();
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_EQ(lines[0]["status"], "complete");
  EXPECT_EQ(lines[0]["chapters"], 7);
  EXPECT_EQ(lines[0]["fetched"], 1);
  EXPECT_EQ(lines[0]["reused"], 6);
  EXPECT_EQ(lines[0]["file"], absolute(epub));
  EXPECT_EQ(lines[1]["status"], "complete");
  EXPECT_EQ(lines[1]["chapters"], 1);
  EXPECT_EQ(lines[1]["fetched"], 1);
  EXPECT_EQ(lines[1]["book"], "7001");
  EXPECT_EQ(site.chapter_requests("8014"), 2);
  EXPECT_NE(read_file(text).find("他回来了。"), std::string::npos);
}

TEST_F(CommandLineRun, AModifiedTextBookIsNotAskedAboutButLeftAsItIsAndFails) {
  accept_agreement();
  ASSERT_EQ(run({"download", "7001"}).status, 0);
  const fs::path text = work_ / "测试之书.txt";
  append_bytes(text, "我的笔记\n");
  const std::string modified = read_file(text);
  testing::fake_book grown = testing::sample_book();
  grown.volumes[1].chapters.push_back({"8014", "第7章 归来", "<p>他回来了。</p>", {}, {}});
  site.replace_book(grown);

  const run_result r = run({"update", "测试之书.txt"});
  EXPECT_EQ(r.status, 1) << r.err;
  const std::vector<json> lines = r.json_lines();
  ASSERT_EQ(lines.size(), 1u) << r.out;
  EXPECT_EQ(lines[0]["status"], "failed");
  EXPECT_EQ(read_file(text), modified);
  EXPECT_NE(r.err.find("hash校验未通过！"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("是否继续更新"), std::string::npos) << r.err;
}

TEST_F(CommandLineRun, CtrlCSavesThePartialBookAndGivesStatus130) {
  accept_agreement();
  site.set_stall(std::chrono::milliseconds(5000));
  site.script_chapter("8003", {testing::api_fault::stall});
  bool pressed = false;
  const run_result r = run({"download", "7001"}, [&](const std::string& err, pid_t pid) {
    if (!pressed && err.find("已获取 第2章 路上") != std::string::npos) {
      pressed = true;
      kill(pid, SIGINT);
    }
  });
  EXPECT_EQ(r.status, 130) << r.err;
  const std::vector<json> lines = r.json_lines();
  ASSERT_EQ(lines.size(), 1u) << r.out;
  EXPECT_EQ(lines[0]["status"], "partial");
  EXPECT_EQ(lines[0]["fetched"], 2);
  const std::string book = read_file(work_ / "测试之书.txt");
  EXPECT_NE(book.find("第2章 路上"), std::string::npos);
  EXPECT_EQ(book.find("第4章 客栈"), std::string::npos);
  EXPECT_NE(r.err.find("文件已保存！"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace qorel

#endif  // _WIN32
