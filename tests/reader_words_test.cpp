// What the real program (qorel_testbed) tells a reader when something fails: every cause in
// Chinese, with what to do, never a library's English (that only in brackets in the debug mode),
// and the text update's JSON line names the cause its console line gave. Beside it the small
// truths of a first hour: a search that finds nothing says so, books are found whatever the case
// of their extension, a placeholder build says it is one, and the console's stand-in for the
// folder picker says what Enter does. Command lines as a scheduled task runs them; the dialogue
// in a pseudo-terminal.

#include <gtest/gtest.h>
#include <zip.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fake_site.h"
#include "formats/chapter_page.h"
#include "formats/update_record.h"
#include "piped_run.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "raw_reply_server.h"
#include "site/project_links.h"
#include "terminal_run.h"
#include "test_system.h"
#include "testbed_fixture.h"

namespace qorel {
namespace {

using nlohmann::json;
using testing::json_lines;

// The words of curl, libzip, yaml-cpp and the C++ runtime that readers met before.
const std::vector<std::string> library_english = {
    "Failed to connect", "Couldn't",     "Empty reply",      "SSL",
    "Out of memory",     "Zlib",         "data error",       "damaged EPUB",
    "not a readable",    "cannot write", "filesystem error", "basic_filebuf",
    "qorel::",           "YAML::",       "DeepRecursion",    "<Response"};

void expect_no_library_english(const std::string& text, const std::string& context) {
  for (const std::string& words : library_english)
    EXPECT_EQ(text.find(words), std::string::npos) << context << ": " << words << "\n" << text;
}

class ReaderWords : public testing::testbed_fixture {
 protected:
  ReaderWords() : testbed_fixture("reader-words") {}

  void SetUp() override {
    QOREL_SKIP_ON_WINDOWS("the runs need fork, POSIX pipes and a pseudo-terminal");
    testing::accept_agreement(site, home_);
  }

  // The testbed's options for the site, with `name` set to `value` instead where given.
  std::vector<std::string> options(const std::string& name = {},
                                   const std::string& value = {}) const {
    std::vector<std::string> all = testing::unpaused_testbed_options(site);
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
      if (all[i] == name) all[i + 1] = value;
    }
    return all;
  }

  testing::piped_result run(const std::vector<std::string>& command,
                            const std::vector<std::string>& with = {}) const {
    return run_testbed_with(with.empty() ? options() : with, command);
  }

  // The sample book's record made to send its update to `origin`.
  void record_points_at(const std::string& origin) const {
    const fs::path record = in_data("测试之书.upd");
    std::string text = read_file(record);
    const std::size_t second = text.find('\n') + 1;
    text.replace(second, text.find('\n', second) - second, origin + "/page/7001");
    write_bytes(record, text);
  }
};

// Each way the network fails: a Chinese cause on the console, the same cause in the JSON line of
// the text update, the book and its record as they were.
TEST_F(ReaderWords, ANetworkFailureIsSaidInChineseOnTheConsoleAndInTheUpdatesJsonLine) {
  ASSERT_EQ(run({"download", "7001"}).status, 0);
  testing::raw_reply_server silent_close("");
  testing::raw_reply_server long_header("HTTP/1.1 200 OK\r\nX-Filler: " + std::string(300000, 'a') +
                                        "\r\n\r\n");
  std::string tls_origin = site.endpoint_settings().site_origin;
  tls_origin.replace(0, tls_origin.find("://"), "https");  // TLS spoken to a plain HTTP server
  struct row {
    const char* failure;
    std::string origin;
    const char* cause;  // part of the Chinese cause
  };
  const row rows[] = {
      {"connection refused", "http://127.0.0.1:" + std::to_string(testing::closed_port()),
       "拒绝连接"},
      {"empty reply", silent_close.origin(), "没有回复就关闭了连接"},
      {"TLS refused", tls_origin, "建立安全连接"},
      {"long header line", long_header.origin(), "的回复无法读取"},
  };
  const std::string book = read_file(in_work("测试之书.txt"));
  for (const row& r : rows) {
    SCOPED_TRACE(r.failure);
    record_points_at(r.origin);
    const std::string record = read_file(in_data("测试之书.upd"));
    const testing::piped_result result = run({"update", "测试之书.txt"});
    const std::string error = failed_error(result);
    EXPECT_TRUE(error.starts_with("无法连接到小说网站：")) << error;
    EXPECT_NE(error.find(r.cause), std::string::npos) << error;
    EXPECT_NE(result.err.find(error + "\n"), std::string::npos) << result.err;
    expect_no_library_english(result.err + result.out, r.failure);
    EXPECT_EQ(read_file(in_work("测试之书.txt")), book);
    EXPECT_EQ(read_file(in_data("测试之书.upd")), record);
  }
}

// The library's own words follow the cause in brackets in the debug mode, and only there.
TEST_F(ReaderWords, TheLibrarysWordsFollowInBracketsInTheDebugModeOnly) {
  testing::raw_reply_server silent_close("");
  const std::string cause_end = "没有回复就关闭了连接，请稍后再试";
  for (const bool debug : {true, false}) {
    SCOPED_TRACE(debug ? "debug" : "whole book");
    testing::terminal_run program(options("--content-api-origin", silent_close.origin()), home_,
                                  work_);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.expect("请输入您的选择（1~10）:（默认“1”）")) << program.output();
    program.type(debug ? "4\n" : "1\n");
    ASSERT_TRUE(program.expect("请输入链接/ID，或输入s以进入搜索模式：")) << program.output();
    program.type("7001\n");
    ASSERT_TRUE(program.expect("3-> 搜索编码")) << program.output();
    program.type("\n");
    if (debug) {
      ASSERT_TRUE(program.expect("是否自行输入User-Agent？")) << program.output();
      program.type("\n");
    }
    ASSERT_TRUE(program.expect("是否自行选择保存路径(yes/no)(默认:no):")) << program.output();
    program.type("\n");
    ASSERT_TRUE(program.expect("按Enter键退出（按Ctrl+C重新开始）...")) << program.output();
    program.type("\n");
    EXPECT_EQ(program.exit_status(), 0) << program.output();
    const std::string shown = program.output();
    const std::size_t at = shown.find("发生异常: 服务器 127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << shown;
    const std::size_t end = shown.find(cause_end, at);
    ASSERT_NE(end, std::string::npos) << shown;
    const std::string after = shown.substr(end + cause_end.size(), 3);
    if (debug)
      EXPECT_EQ(after, "（") << shown;  // curl's words in brackets
    else
      EXPECT_TRUE(after.starts_with("\n")) << shown;
  }
}

// An EPUB book whose chapter page no longer inflates, or whose id record nests deeper than any
// record: the cause in Chinese in the console's details and the JSON line, the book untouched.
TEST_F(ReaderWords, ADamagedEpubBookIsSaidInChinese) {
  ASSERT_EQ(run({"download", "7001", "--format", "epub"}).status, 0);
  const fs::path book = in_work("测试之书.epub");
  const std::string intact = read_file(book);
  const std::string chapter = "EPUB/" + chapter_file_name(1, 1);

  // The chapter's deflated bytes overwritten in the middle: inflating them fails.
  std::string broken = intact;
  const std::size_t name_at = broken.find(chapter);
  ASSERT_NE(name_at, std::string::npos);
  const std::size_t header = name_at - 30;
  ASSERT_EQ(broken.compare(header, 4, "PK\x03\x04"), 0);
  const auto field = [&](std::size_t offset) {
    return static_cast<std::size_t>(static_cast<unsigned char>(broken[header + offset])) |
           static_cast<std::size_t>(static_cast<unsigned char>(broken[header + offset + 1])) << 8;
  };
  const std::size_t data_at = header + 30 + field(26) + field(28);
  const std::size_t data_size = field(18);
  ASSERT_GT(data_size, 16u);
  for (std::size_t i = data_size / 4; i < data_size / 2; ++i) broken[data_at + i] = '\xff';

  // The id record as a nesting deeper than the YAML reader follows.
  const fs::path deep = in_work("深层.epub");
  fs::copy_file(book, deep);
  {
    int error = 0;
    zip_t* archive = zip_open(path_string(deep).c_str(), 0, &error);
    ASSERT_NE(archive, nullptr);
    static const std::string nesting = std::string(20000, '[') + std::string(20000, ']');
    zip_source_t* source = zip_source_buffer(archive, nesting.data(), nesting.size(), 0);
    ASSERT_GE(zip_file_add(archive, "EPUB/metadata.yaml", source, ZIP_FL_OVERWRITE), 0);
    ASSERT_EQ(zip_close(archive), 0);
  }
  write_bytes(book, broken);

  struct row {
    const char* file;
    const char* cause;
  };
  const row rows[] = {{"测试之书.epub", "EPUB文件已损坏："},
                      {"深层.epub", "metadata.yaml 无法读取"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    const std::string before = read_file(in_work(r.file));
    const testing::piped_result result = run({"update", r.file});
    const std::string error = failed_error(result);
    EXPECT_NE(error.find(r.cause), std::string::npos) << error;
    EXPECT_NE(result.err.find(error), std::string::npos) << result.err;
    expect_no_library_english(result.err + result.out, r.file);
    EXPECT_EQ(read_file(in_work(r.file)), before);
  }
}

// A folder that cannot be made: the file system's trouble in Chinese, naming the folder.
TEST_F(ReaderWords, AFolderThatCannotBeMadeIsSaidInChinese) {
  write_bytes(in_work("一个文件"), "x");
  const testing::piped_result result =
      run({"download", "7001", "--format", "chapters", "--output", "一个文件/书"});
  const std::string error = failed_error(result);
  EXPECT_NE(error.find("无法创建文件夹"), std::string::npos) << error;
  EXPECT_NE(error.find("一个文件"), std::string::npos) << error;
  expect_no_library_english(result.err + result.out, "folder");
}

// A search that finds nothing prints nothing on standard output (a script reads no result) and
// says so on standard error; that is no failure.
TEST_F(ReaderWords, ASearchThatFindsNothingSaysSoAndSucceeds) {
  site.set_search_results({{"雾港来信", "沈听潮", "9101", "10240"}});
  site.set_search_filters_by_keyword(true);
  const testing::piped_result none = run({"search", "zzz"});
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("没有找到与“zzz”相关的书籍"), std::string::npos) << none.err;

  const testing::piped_result found = run({"search", "雾港"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out, "9101\t雾港来信\t沈听潮\n");
  EXPECT_EQ(found.err.find("没有找到"), std::string::npos) << found.err;
}

// Readers' tools write "书名.TXT" and "书名.EPUB": the command line's update takes them as books,
// named one by one or found in a folder.
TEST_F(ReaderWords, BooksWithUpperCaseExtensionsAreUpdated) {
  ASSERT_EQ(run({"download", "7001"}).status, 0);
  ASSERT_EQ(run({"download", "7001", "--format", "epub"}).status, 0);
  const fs::path shelf = in_work("书架");
  fs::create_directories(shelf);
  fs::rename(in_work("测试之书.txt"), shelf / to_path("测试之书.TXT"));
  fs::rename(in_work("测试之书.epub"), shelf / to_path("测试之书.EPUB"));
  testing::fake_book grown = testing::sample_book();
  grown.volumes[1].chapters.push_back({"8014", "第7章 归来", "<p>他回来了。</p>", {}, {}});
  site.replace_book(grown);

  const testing::piped_result result = run({"update", "书架"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err.find("不是本程序下载的书"), std::string::npos) << result.err;
  const std::vector<json> lines = json_lines(result.out);
  ASSERT_EQ(lines.size(), 2u) << result.out;
  for (const json& line : lines) EXPECT_EQ(line["status"], "complete") << line;
  EXPECT_NE(read_file(shelf / to_path("测试之书.TXT")).find("他回来了。"), std::string::npos);
  EXPECT_EQ(read_update_record(in_data("测试之书.upd")).last_chapter_id, "8014");
}

// A build that keeps a placeholder address says so first, so that a scheduled job's log tells
// why what follows fails; the project's addresses in every book are the build's settings.
TEST_F(ReaderWords, APlaceholderBuildSaysSoBeforeTheCommandsOwnLines) {
  const testing::piped_result placeholder =
      run({"download", "7001"},
          options("--release-page-url", "https://code.qorel-downloader.example/qorel/releases"));
  EXPECT_EQ(placeholder.status, 0) << placeholder.err;
  EXPECT_TRUE(placeholder.err.starts_with("提示：此程序构建时没有设置网站地址")) << placeholder.err;
  const std::string book = read_file(in_work("测试之书.txt"));
  const project_links& links = built_in_project_links();
  EXPECT_NE(book.find("开源仓库地址:" + std::string(links.source_repository) + "\n"),
            std::string::npos)
      << book;
  EXPECT_NE(book.find("镜像仓库地址:" + std::string(links.mirror_repository) + "\n" +
                      std::string(links.contact_mail) + "\n\n"),
            std::string::npos)
      << book;

  const testing::piped_result real = run({"download", "7001", "--output", "另一本.txt"});
  EXPECT_EQ(real.status, 0) << real.err;
  EXPECT_EQ(real.err.find("占位地址"), std::string::npos) << real.err;
}

// The console's stand-in for the save-file picker (no desktop) says what an empty answer does,
// and does it: the location is asked again until one is typed.
TEST_F(ReaderWords, TheConsoleFolderPromptSaysThatEnterAsksAgain) {
  if (dialogs().opens_window()) GTEST_SKIP() << "a desktop is present: the dialogs would open";
  fs::create_directories(in_work("书架"));
  testing::terminal_run program(options(), home_, work_);
  ASSERT_TRUE(program.started());
  testing::start_download(program, testing::download_kind::text, "7001", "yes\n");
  if (HasFatalFailure()) return;
  const std::string prompt = "请输入保存文件的路径（不输入而直接按Enter会重新询问）：";
  ASSERT_TRUE(program.expect(prompt)) << program.output();
  program.type("\n");
  ASSERT_TRUE(program.expect("您没有选择路径，请重新选择！")) << program.output();
  ASSERT_TRUE(program.expect(prompt)) << program.output();
  program.type("书架\n");
  ASSERT_TRUE(program.expect("是否使用此路径覆盖此模式默认保存路径（y/n(d)）？"))
      << program.output();
  program.type("n\n");
  ASSERT_TRUE(program.expect("按Enter键退出（按Ctrl+C重新开始）...")) << program.output();
  program.type("\n");
  EXPECT_EQ(program.exit_status(), 0) << program.output();
  EXPECT_TRUE(fs::exists(in_work("书架") / to_path("测试之书.txt")));
}

}  // namespace
}  // namespace qorel
