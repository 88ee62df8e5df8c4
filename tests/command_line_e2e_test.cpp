// The command line of the real program (qorel_testbed) against the fake site: standard output and
// standard error as pipes, standard input at its end, as a scheduled task runs it.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "epub/epub_writer.h"
#include "epub_test_support.h"
#include "fake_site.h"
#include "piped_run.h"
#include "platform/files.h"
#include "terminal_run.h"
#include "test_system.h"
#include "testbed_fixture.h"

namespace qorel {
namespace {

using nlohmann::json;

using testing::json_lines;

// Tests read a run from several sides: its exit status, the JSON lines on standard output, the
// dialogue on standard error, the files under in_work() and the site's log of requests. The
// statuses expected here are 0 for a complete or unchanged book, 1 for a failure, 2 for a usage
// error, 3 for a book with skipped chapters and 130 after Ctrl+C.
class CommandLineRun : public testing::testbed_fixture {
 protected:
  CommandLineRun() : testbed_fixture("cli") {}

  // The agreement is not accepted here, because some tests check how the program behaves without
  // it. A test that needs a working download, update or search has to call accept_agreement()
  // before its first run().
  void SetUp() override { QOREL_SKIP_ON_WINDOWS("the runs need fork and POSIX pipes"); }

  // The member hides the helper of the same name inside the class, so the call needs its testing::
  // qualifier to reach the helper.
  void accept_agreement() const { testing::accept_agreement(site, home_); }

  // The testbed pointed at the site, without pauses before chapter requests, with `command`.
  // With `interrupt_when`, Ctrl+C is pressed once it holds for the standard error so far; the
  // requests then wait without a time-out, so that only that Ctrl+C ends a withheld reply.
  testing::piped_result run(const std::vector<std::string>& command,
                            const std::function<bool(const std::string&)>& interrupt_when = {}) {
    const std::vector<std::string> untimed = {"--timeout-scale", "0"};
    // An empty std::function converts to false, so a plain run adds no options. The empty vector
    // is spelled out because a bare {} cannot be an operand of the conditional operator.
    return run_testbed(command, interrupt_when ? untimed : std::vector<std::string>{},
                       interrupt_when);
  }

  // Chapter requests the site answered so far.
  std::size_t chapter_request_count() const {
    // Repeated requests for one chapter count separately, so tests take this number before and
    // after a run and compare the two to show that nothing was fetched.
    return site.requests_to(testing::fake_site::chapter_api_path).size();
  }
  // The distinct chapters requested so far.
  std::set<std::string> requested_chapters() const {
    // The set folds repeated requests for one chapter into one id, which makes its size comparable
    // with the "fetched" count of a run.
    std::set<std::string> ids;
    for (const auto& r : site.requests_to(testing::fake_site::chapter_api_path))
      ids.insert(r.params.at("item_id"));
    return ids;
  }
};

TEST_F(CommandLineRun, DownloadPrintsOneJsonLineWhoseCountsMatchTheSiteRequests) {
  accept_agreement();
  const testing::piped_result r = run({"download", "7001"});
  // A failed run ends the test here with its standard error shown, as the checks below would only
  // repeat the failure.
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<json> lines = json_lines(r.out);
  // This has to be an ASSERT: lines[0] is read next, and indexing an empty vector is undefined
  // behaviour.
  ASSERT_EQ(lines.size(), 1u) << r.out;
  const json& line = lines[0];
  EXPECT_EQ(line["book"], "7001");
  EXPECT_EQ(line["title"], "测试之书");
  EXPECT_EQ(line["file"], absolute(in_work("测试之书.txt")));
  EXPECT_EQ(line["format"], "text");
  EXPECT_EQ(line["chapters"], 6);
  // Comparing with the ids the site saw ties the reported count to real requests; the fixed 6 on
  // the next line then rules out both being wrong by the same amount.
  EXPECT_EQ(line["fetched"], requested_chapters().size());
  EXPECT_EQ(line["fetched"], 6);
  EXPECT_EQ(line["reused"], 0);
  EXPECT_EQ(line["skipped"], json::array());
  EXPECT_EQ(line["dropped_characters"], 0);
  EXPECT_EQ(line["status"], "complete");
  EXPECT_TRUE(line["error"].is_null());
  EXPECT_NE(read_file(in_work("测试之书.txt")).find("第6章 启程"), std::string::npos);
  // The .upd file of a text book lies in the data folder under home_, not beside the book in the
  // working folder.
  EXPECT_TRUE(fs::exists(home_ / "qorel_data" / to_path("测试之书.upd")));
  // The dialogue's messages on standard error, without colour codes (not a terminal).
  EXPECT_NE(r.err.find("共 6 章：获取 6 章，跳过 0 章\n已完成"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
}

// The encoding is named as the codec lookup takes names, and reported in the list's spelling.
TEST_F(CommandLineRun, DroppedCharactersAreThoseTheDialogueLineCounts) {
  accept_agreement();
  for (const char* typed : {"ascii", "ASCII"}) {
    const testing::piped_result r = run({"download", "7001", "--encoding", typed});
    ASSERT_EQ(r.status, 0) << typed << r.err;
    const std::vector<json> lines = json_lines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    // The count is taken from the JSON line and then searched for in the console text, so the two
    // outputs must agree without the test fixing a number that changes with the sample text.
    const std::size_t dropped = lines[0]["dropped_characters"];
    EXPECT_GT(dropped, 0u);
    // The completeness line, then the dropped-characters line, then the last line.
    EXPECT_NE(r.err.find("共 6 章：获取 6 章，跳过 0 章\n注意：有 " + std::to_string(dropped) +
                         " 个字符无法用 ascii 编码保存，已从文件中略去。\n已完成"),
              std::string::npos)
        << typed << r.err;
  }
}

// The skipped chapter costs only itself: of six chapters five are fetched, the book is still
// written, and the JSON line and the console both name the missing one.
TEST_F(CommandLineRun, AChapterThatFailsItsThreeAttemptsGivesStatusThreeAndIsNamed) {
  accept_agreement();
  // One fault is scripted for each of the three attempts, of two different kinds, so that neither
  // an unreadable reply nor one without data ends the retries early.
  site.script_chapter("8012", {testing::api_fault::not_json, testing::api_fault::no_data,
                               testing::api_fault::not_json});
  const testing::piped_result r = run({"download", "7001", "--format", "epub"});
  EXPECT_EQ(r.status, 3) << r.err;
  const std::vector<json> lines = json_lines(r.out);
  ASSERT_EQ(lines.size(), 1u) << r.out;
  EXPECT_EQ(lines[0]["status"], "partial");
  EXPECT_EQ(lines[0]["format"], "epub");
  EXPECT_EQ(lines[0]["chapters"], 6);
  EXPECT_EQ(lines[0]["fetched"], 5);
  // Exactly three: fewer would mean the program gave up early, more that it went past its limit of
  // attempts.
  EXPECT_EQ(site.chapter_requests("8012"), 3);
  EXPECT_EQ(lines[0]["skipped"], json::parse(R"([{"id": "8012", "title": "第5章 夜谈"}])"));
  EXPECT_TRUE(fs::exists(in_work("测试之书.epub")));
  EXPECT_NE(r.err.find("共 6 章：获取 5 章，跳过 1 章\n第5章 夜谈\n文件已保存！"),
            std::string::npos)
      << r.err;
}

// A failed book still gets its JSON line, with the id that was asked for, a null file and a filled
// error, so a caller reading standard output can match the result to its request.
TEST_F(CommandLineRun, ABookThatCannotBeReadFailsWithStatusOne) {
  accept_agreement();
  const testing::piped_result r = run({"download", "9999", "--format", "chapters"});
  EXPECT_EQ(r.status, 1) << r.err;
  const std::vector<json> lines = json_lines(r.out);
  ASSERT_EQ(lines.size(), 1u) << r.out;
  EXPECT_EQ(lines[0]["status"], "failed");
  EXPECT_EQ(lines[0]["book"], "9999");
  EXPECT_TRUE(lines[0]["file"].is_null());
  EXPECT_FALSE(lines[0]["error"].is_null());
  EXPECT_NE(r.err.find("获取详情失败"), std::string::npos) << r.err;
}

TEST_F(CommandLineRun, OutputIsTheBookFileOrAnExistingFolderForTheDefaultName) {
  accept_agreement();
  fs::create_directories(in_work("书库"));
  struct output_case {
    std::vector<std::string> options;
    fs::path expected;
  };
  // The cases run in this order in one working folder. 书库 exists beforehand, so the book goes
  // inside it under its default name; 分章 does not exist, so that path itself becomes the folder of
  // the chapter files.
  const output_case cases[] = {
      {{"--output", "书库/我的书.txt"}, in_work("书库/我的书.txt")},
      {{"--output", "书库"}, in_work("书库/测试之书.txt")},
      {{"--output", "书库/", "--format", "epub"}, in_work("书库/测试之书.epub")},
      {{"--output", "书库", "--format", "chapters", "--from", "8011"}, in_work("书库/测试之书")},
      {{"--output", "分章", "--format", "chapters"}, in_work("分章")},
  };
  for (const output_case& c : cases) {
    std::vector<std::string> command = {"download", "7001"};
    command.insert(command.end(), c.options.begin(), c.options.end());
    const testing::piped_result r = run(command);
    // options[1] is the value of --output in each case, which is why it labels the failures; a new
    // case should keep that option first.
    EXPECT_EQ(r.status, 0) << c.options[1] << r.err;
    const std::vector<json> lines = json_lines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(lines[0]["file"], absolute(c.expected)) << c.options[1];
    EXPECT_TRUE(fs::exists(c.expected)) << path_string(c.expected);
  }
  // A book file in a missing folder fails before any chapter is fetched.
  const std::size_t chapters_before = chapter_request_count();
  // Here the parent folder of the book file is missing, unlike 分章 above, which is itself the
  // folder to be created.
  const testing::piped_result missing = run({"download", "7001", "--output", "无此文件夹/书.txt"});
  EXPECT_EQ(missing.status, 1) << missing.err;
  EXPECT_NE(missing.err.find("无法在此位置保存文件，下载未开始"), std::string::npos) << missing.err;
  EXPECT_EQ(json_lines(missing.out).at(0)["status"], "failed");
  EXPECT_EQ(chapter_request_count(), chapters_before);
  // Chapter 8011 is the fourth of the book, so the run with --from 8011 leaves 第4章 but no 第1章 in
  // its folder, while the run into 分章 without --from has 第1章.
  EXPECT_TRUE(fs::exists(in_work("书库/测试之书/第4章 客栈.txt")));
  EXPECT_FALSE(fs::exists(in_work("书库/测试之书/第1章 出发.txt")));
  EXPECT_TRUE(fs::exists(in_work("分章/第1章 出发.txt")));
}

// Run again with the same --output, a chapter-per-file download goes on in the book's own folder
// from the first run; a folder that holds another book's files is no such folder.
TEST_F(CommandLineRun, AChapterDownloadRunAgainWritesIntoTheBooksOwnFolder) {
  accept_agreement();
  struct rerun_case {
    std::string folder;
    std::vector<std::string> first_options;  // empty: the folder is laid out by hand
    std::string foreign_preamble;
    fs::path second_file;
  };
  // Each row varies what the second run finds: a full set of chapters, only the last one (8013 is
  // 第6章), files written in gbk although the second run names no encoding, and a preamble of
  // another book. Only the last must lead to a folder inside the given one.
  const rerun_case cases[] = {
      {"分章", {}, "", in_work("分章")},
      {"续传", {"--from", "8013"}, "", in_work("续传")},
      {"gbk", {"--encoding", "gbk"}, "", in_work("gbk")},
      {"别的书", {}, "另一本书的简介\n", in_work("别的书/测试之书")},
  };
  for (const rerun_case& c : cases) {
    // An empty foreign_preamble selects a real first download; 分章 takes this branch too, just
    // without extra options.
    if (c.foreign_preamble.empty()) {
      std::vector<std::string> first = {"download", "7001",     "--format",
                                        "chapters", "--output", c.folder};
      first.insert(first.end(), c.first_options.begin(), c.first_options.end());
      ASSERT_EQ(run(first).status, 0) << c.folder;
    } else {
      fs::create_directories(in_work(c.folder));
      write_bytes(in_work(c.folder + "/简介.txt"), c.foreign_preamble);
    }
    const testing::piped_result again =
        run({"download", "7001", "--format", "chapters", "--output", c.folder});
    EXPECT_EQ(again.status, 0) << c.folder << again.err;
    const std::vector<json> lines = json_lines(again.out);
    ASSERT_EQ(lines.size(), 1u) << again.out;
    EXPECT_EQ(lines[0]["file"], absolute(c.second_file)) << c.folder;
    // For 续传 this file can only come from the second run, since the first began at 8013.
    EXPECT_TRUE(fs::exists(c.second_file / to_path("第1章 出发.txt"))) << c.folder;
    // Both sides are booleans: the nested folder must exist in the foreign case and must be absent
    // in the others, so a needless subfolder fails as well.
    EXPECT_EQ(fs::exists(in_work(c.folder + "/测试之书")), !c.foreign_preamble.empty()) << c.folder;
  }
  // Writing beside another book must leave that book's preamble byte for byte as it was.
  EXPECT_EQ(read_file(in_work("别的书/简介.txt")), "另一本书的简介\n");
}

TEST_F(CommandLineRun, UsageErrorsGiveStatusTwoAndTheUsageText) {
  // With the agreement in place, a refusal for its lack cannot be mistaken for the usage error
  // under test.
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
    const testing::piped_result r = run(c.command);
    EXPECT_EQ(r.status, 2) << c.message << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("用法："), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // Checked once after the loop, this covers all the cases: a bad command line is turned down
  // before any request goes out.
  EXPECT_TRUE(site.requests().empty());
}

TEST_F(CommandLineRun, EveryCommandRefusesBeforeTheAgreementWasAccepted) {
  // Each element names its type so that the braced list deduces as one std::initializer_list of
  // vectors; nested bare braces would not compile in a range-based for.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"download", "7001"}, std::vector<std::string>{"update", "."},
        std::vector<std::string>{"search", "书"}}) {
    const testing::piped_result r = run(command);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("请先不带参数运行本程序"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(site.requests().empty());
}

TEST_F(CommandLineRun, HelpAndVersionGoToStandardOutputWithoutTheAgreement) {
  const testing::piped_result help = run({"--help"});
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_NE(help.out.find("qorel download BOOK"), std::string::npos) << help.out;
  const testing::piped_result version = run({"--version"});
  EXPECT_EQ(version.status, 0) << version.err;
  // Only the leading "v" is checked, so the test does not have to change with the version number.
  EXPECT_TRUE(version.out.starts_with("v")) << version.out;
  EXPECT_TRUE(site.requests().empty());
}

// What needs no data leaves the disk alone; a data folder whose place a file took is named as
// such, not taken for an agreement never given.
TEST_F(CommandLineRun, HelpVersionAndUsageErrorsLeaveTheDiskAlone) {
  const fs::path data = home_ / "qorel_data";
  const std::vector<std::string> commands[] = {{"--help"}, {"--version"}, {"download"}, {"fetch"}};
  for (const std::vector<std::string>& command : commands) {
    const testing::piped_result r = run(command);
    // Status 1 would be the refusal for the missing agreement; help and version end with 0 and
    // usage errors with 2, so anything but 1 shows that the agreement was not consulted.
    EXPECT_NE(r.status, 1) << command[0] << r.err;
    EXPECT_FALSE(fs::exists(data)) << command[0];
  }
  // This has to come after the first loop, which requires that nothing exists at this path.
  write_bytes(data, "not a folder");
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"download", "7001"}, std::vector<std::string>{"update", "."}}) {
    const testing::piped_result r = run(command);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("数据文件夹不可用：" + path_string(data) + " 不是文件夹"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("尚未同意"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(read_file(data), "not a folder");
  EXPECT_TRUE(site.requests().empty());
}

TEST_F(CommandLineRun, SearchPrintsIdTitleAndAuthorSeparatedByTabs) {
  accept_agreement();
  // The second author holds a tab on purpose. It must come out as a space, as a raw tab would add
  // a fourth column to that row.
  site.set_search_results({{"测试之书", "测试作者", "7001"}, {"雾港来信", "林\t雾", "9101"}});
  const testing::piped_result r = run({"search", "书 名"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "7001\t测试之书\t测试作者\n9101\t雾港来信\t林 雾\n");
  EXPECT_EQ(site.search_queries(), std::vector<std::string>{"书 名"});
}

TEST_F(CommandLineRun, UpdateOfAFolderHoldingATextAndAnEpubBook) {
  accept_agreement();
  fs::create_directories(in_work("书库"));
  ASSERT_EQ(run({"download", "7001", "--output", "书库"}).status, 0);
  ASSERT_EQ(run({"download", "7001", "--output", "书库", "--format", "epub"}).status, 0);
  const fs::path text = in_work("书库/测试之书.txt");
  const fs::path epub = in_work("书库/测试之书.epub");
  // The time is taken before the update so that a rewrite with identical content would still show,
  // which comparing bytes could not reveal.
  const auto epub_time = fs::last_write_time(epub);

  // Nothing new: both unchanged, the EPUB book not rewritten.
  std::size_t before = chapter_request_count();
  testing::piped_result r = run({"update", "书库"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<json> lines = json_lines(r.out);
  // The checks by index rely on the order of the lines: the folder run reports the .epub before
  // the .txt, and the later run with two named files reports them in the order given.
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_EQ(lines[0]["format"], "epub");
  EXPECT_EQ(lines[0]["status"], "unchanged");
  EXPECT_EQ(lines[0]["reused"], 6);
  EXPECT_EQ(lines[1]["format"], "text");
  EXPECT_EQ(lines[1]["status"], "unchanged");
  EXPECT_EQ(lines[1]["chapters"], 6);  // the book's chapters, however many were new
  EXPECT_EQ(chapter_request_count(), before);
  EXPECT_EQ(fs::last_write_time(epub), epub_time);

  // One new chapter: fetched once for each book; the EPUB book reuses the other six.
  testing::fake_book grown = testing::sample_book();
  grown.volumes[1].chapters.push_back({"8014", "第7章 归来", "<p>他回来了。</p>", {}, {}});
  site.replace_book(grown);
  r = run({"update", path_string(epub), path_string(text)});
  EXPECT_EQ(r.status, 0) << r.err;
  lines = json_lines(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_EQ(lines[0]["status"], "complete");
  EXPECT_EQ(lines[0]["chapters"], 7);
  EXPECT_EQ(lines[0]["fetched"], 1);
  EXPECT_EQ(lines[0]["reused"], 6);
  EXPECT_EQ(lines[0]["file"], absolute(epub));
  EXPECT_EQ(lines[1]["status"], "complete");
  EXPECT_EQ(lines[1]["chapters"], 7);
  EXPECT_EQ(lines[1]["fetched"], 1);
  EXPECT_EQ(lines[1]["book"], "7001");
  // The completeness lines say what the JSON lines say.
  EXPECT_NE(r.err.find("共 7 章：获取 1 章，沿用 6 章，跳过 0 章"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("共 7 章：获取 1 章，跳过 0 章"), std::string::npos) << r.err;
  // Two requests, one for each book: the second update does not share the chapter the first one
  // fetched.
  EXPECT_EQ(site.chapter_requests("8014"), 2);
  EXPECT_NE(read_file(text).find("他回来了。"), std::string::npos);
}

// A library folder holds more than books: each file that is no book of this program is passed
// over with one line when found in a folder, and fails when named.
TEST_F(CommandLineRun, FilesThatAreNoBooksArePassedOverInAFolderAndFailWhenNamed) {
  accept_agreement();
  fs::create_directories(in_work("书库/分章"));
  ASSERT_EQ(run({"download", "7001", "--output", "书库"}).status, 0);
  epub_book other_program = testing::sample_epub();
  // Dropping the item with the id "yaml" is what turns the sample into an EPUB that the update
  // does not accept as its own.
  std::erase_if(other_program.items, [](const epub_item& item) { return item.id == "yaml"; });
  write_epub(other_program, path_string(in_work("书库/别处的书.epub")));
  write_bytes(in_work("书库/urls.txt"), "7001\n");
  write_bytes(in_work("书库/notes"), "读书笔记\n");
  write_bytes(in_work("书库/简介.txt"), "简介\n");
  const std::vector<std::string> no_books = {"notes", "urls.txt", "别处的书.epub", "简介.txt"};

  const std::size_t chapters_before = chapter_request_count();
  const testing::piped_result folder = run({"update", "书库"});
  EXPECT_EQ(folder.status, 0) << folder.err;
  const std::vector<json> lines = json_lines(folder.out);
  // Passed-over files appear on standard error only; the single JSON line belongs to the one real
  // book.
  ASSERT_EQ(lines.size(), 1u) << folder.out;
  EXPECT_EQ(lines[0]["file"], absolute(in_work("书库/测试之书.txt")));
  EXPECT_EQ(lines[0]["status"], "unchanged");
  for (const std::string& name : no_books) {
    const std::string line = "跳过：" + name + "（不是本程序下载的书）\n";
    EXPECT_NE(folder.err.find(line), std::string::npos) << name << folder.err;
  }
  // The first three texts would show that an update of a foreign file had been tried; the last
  // shows that the subfolder 分章 is passed over without even a line.
  for (const char* silent : {"不是通过此工具下载", "当前仅支持", "正在更新: 别处", "分章"})
    EXPECT_EQ(folder.err.find(silent), std::string::npos) << silent << folder.err;

  struct named_case {
    std::string name;
    std::string message;
  };
  // The same files as above, now named directly: each gives status 1, a failed JSON line and its
  // own reason instead of the 跳过 line.
  const named_case named[] = {
      {"notes", "路径不正确"},
      {"urls.txt", "urls 不是通过此工具下载，无法更新"},
      {"别处的书.epub", "当前仅支持更新2.10版本及以上下载的epub小说"},
  };
  for (const named_case& c : named) {
    const testing::piped_result r = run({"update", "书库/" + c.name});
    EXPECT_EQ(r.status, 1) << c.name << r.err;
    const std::vector<json> failed = json_lines(r.out);
    ASSERT_EQ(failed.size(), 1u) << r.out;
    EXPECT_EQ(failed[0]["status"], "failed") << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << r.err;
    EXPECT_EQ(r.err.find("跳过："), std::string::npos) << c.name << r.err;
  }
  EXPECT_EQ(chapter_request_count(), chapters_before);
}

TEST_F(CommandLineRun, AModifiedTextBookIsNotAskedAboutButLeftAsItIsAndFails) {
  accept_agreement();
  ASSERT_EQ(run({"download", "7001"}).status, 0);
  const fs::path text = in_work("测试之书.txt");
  // The appended line makes the file differ from what was downloaded, which is what the hash check
  // must notice.
  append_bytes(text, "我的笔记\n");
  const std::string modified = read_file(text);
  // A new chapter gives the update something to write; without it, an untouched file would not
  // prove that the program held back.
  testing::fake_book grown = testing::sample_book();
  grown.volumes[1].chapters.push_back({"8014", "第7章 归来", "<p>他回来了。</p>", {}, {}});
  site.replace_book(grown);

  const testing::piped_result r = run({"update", "测试之书.txt"});
  EXPECT_EQ(r.status, 1) << r.err;
  const std::vector<json> lines = json_lines(r.out);
  ASSERT_EQ(lines.size(), 1u) << r.out;
  EXPECT_EQ(lines[0]["status"], "failed");
  EXPECT_EQ(read_file(text), modified);
  EXPECT_NE(r.err.find("hash校验未通过！"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("是否继续更新"), std::string::npos) << r.err;
}

TEST_F(CommandLineRun, CtrlCSavesThePartialBookAndGivesStatus130) {
  accept_agreement();
  // The site withholds the reply for the third chapter, so the run stands still there until Ctrl+C
  // and exactly two chapters are in hand.
  site.script_chapter("8003", {testing::api_fault::stall});
  // The predicate is given the whole standard error so far, so a search is enough; waiting for the
  // report of 第2章 makes the fetched count of 2 certain.
  const testing::piped_result r = run({"download", "7001"}, [](const std::string& err) {
    return err.find("已获取 第2章 路上") != std::string::npos;
  });
  EXPECT_EQ(r.status, 130) << r.err;
  const std::vector<json> lines = json_lines(r.out);
  ASSERT_EQ(lines.size(), 1u) << r.out;
  // Kept, but cut short by Ctrl+C: no chapter is named as missing, so not partial.
  EXPECT_EQ(lines[0]["status"], "failed");
  EXPECT_EQ(lines[0]["error"], "interrupted");
  EXPECT_EQ(lines[0]["file"], absolute(in_work("测试之书.txt")));
  EXPECT_EQ(lines[0]["fetched"], 2);
  const std::string book = read_file(in_work("测试之书.txt"));
  EXPECT_NE(book.find("第2章 路上"), std::string::npos);
  EXPECT_EQ(book.find("第4章 客栈"), std::string::npos);
  EXPECT_NE(r.err.find("文件已保存！"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace qorel
