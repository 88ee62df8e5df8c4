// The chapters of a book through the real program's command line (qorel_testbed against the fake
// site): every chapter of a chapter-per-file book in a file of its own, a directory entry without
// chapter id skipped in every kind of book and update, and a reply that trickles in forever
// ended as a time-out.

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "colliding_chapters.h"
#include "epub/epub_reader.h"
#include "failing_files.h"
#include "fake_site.h"
#include "piped_run.h"
#include "platform/files.h"
#include "site/text_helpers.h"
#include "terminal_run.h"
#include "test_system.h"
#include "testbed_fixture.h"

namespace qorel {
namespace {

using nlohmann::json;

class CommandLineChapters : public testing::testbed_fixture {
 protected:
  CommandLineChapters() : testbed_fixture("cli-chapters") {}

  void SetUp() override {
    QOREL_SKIP_ON_WINDOWS("the runs need fork and POSIX pipes");
    testing::accept_agreement(site, home_);
  }

  // The testbed pointed at the site, without pauses, with `command`; its one JSON line in `line`.
  testing::piped_result run(const std::vector<std::string>& command, json& line,
                            const std::vector<std::string>& options = {}) {
    testing::piped_result result = run_testbed(command, options);
    std::istringstream out(result.out);
    std::string first;
    std::getline(out, first);
    line = json::parse(first, nullptr, false);
    EXPECT_FALSE(line.is_discarded()) << result.out << result.err;
    return result;
  }
};

// Eight chapters whose titles map to five file names, one of them the preamble's: eight chapter
// files and the preamble, the same names on a second run into the same folder.
TEST_F(CommandLineChapters, EveryChapterGetsAFileOfItsOwnRunAfterRun) {
  const testing::colliding_chapters book = testing::colliding_chapters_book();
  site.add_book(book.book);

  for (const char* pass : {"first run", "run again"}) {
    SCOPED_TRACE(pass);
    json line;
    const testing::piped_result r =
        run({"download", "7100", "--format", "chapters", "--output", "分章"}, line);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(line["status"], "complete");
    EXPECT_EQ(line["fetched"], 8);
    EXPECT_EQ(testing::names_in(in_work("分章")), book.folder_names());
    EXPECT_NE(read_file(in_work("分章/简介.txt")).find("自动生成的长篇。"), std::string::npos);
    for (std::size_t i = 0; i < book.files.size(); ++i)
      EXPECT_EQ(read_file(in_work("分章/" + book.files[i])), book.contents[i]) << book.files[i];
  }
}

// A directory entry whose link holds no chapter id costs that chapter only, in every kind of book
// and in the text update: it is named on the console and in `skipped`, and the rest is fetched.
// (The EPUB update, which can keep the old page of such an entry, has a test of its own below.)
TEST_F(CommandLineChapters, AnEntryWithoutChapterIdIsSkippedAndNamedWhileTheRestIsFetched) {
  struct entry_case {
    const char* format;
    bool update;  // the entry is new in an update of the book downloaded before
    const char* file;
  };
  const entry_case cases[] = {
      {"text", false, "书/测试之书.txt"},
      {"epub", false, "书/测试之书.epub"},
      {"chapters", false, "书/测试之书"},
      {"text", true, "更新/测试之书.txt"},
  };
  testing::fake_book broken = testing::sample_book();
  broken.volumes[0].chapters[1].href = "/chapter/no-id";
  testing::fake_book grown = testing::sample_book();
  grown.volumes[1].chapters.push_back(
      {"8014", "第7章 归来", "<p>他回来了。</p>", "/chapter/no-id", {}});
  grown.volumes[1].chapters.push_back({"8015", "第8章 远行", "<p>他又走了。</p>", {}, {}});
  fs::create_directories(in_work("书"));
  fs::create_directories(in_work("更新"));

  for (const entry_case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + (c.update ? " update" : " download"));
    json line;
    testing::piped_result r;
    if (c.update) {
      site.replace_book(testing::sample_book());
      ASSERT_EQ(run({"download", "7001", "--format", c.format, "--output", "更新"}, line).status,
                0);
      site.replace_book(grown);
      r = run({"update", c.file}, line);
    } else {
      site.replace_book(broken);
      r = run({"download", "7001", "--format", c.format, "--output", "书"}, line);
    }
    const std::string skipped_title = c.update ? "第7章 归来" : "第2章 路上";
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(line["status"], "partial");
    EXPECT_EQ(line["chapters"], c.update ? 8 : 6);
    EXPECT_EQ(line["fetched"], c.update ? 1 : 5);
    EXPECT_EQ(line["skipped"], json::array({{{"id", ""}, {"title", skipped_title}}}));
    EXPECT_EQ(line["file"], testing::printed_path(in_work(c.file)));
    EXPECT_NE(r.err.find("无法获取章节内容: " + skipped_title + "，跳过。"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("跳过 1 章\n" + skipped_title + "\n"), std::string::npos) << r.err;
    // The chapter after the bad entry is in the book.
    const fs::path book = in_work(c.file);
    const std::string after = c.update ? "他又走了。" : "城门高大。";
    if (std::string(c.format) == "epub") {
      epub_reader reader(path_string(book));
      const std::optional<std::string> page = reader.item_by_name("chapter_1_3.xhtml");
      ASSERT_TRUE(page);
      EXPECT_NE(page->find(after), std::string::npos);
      EXPECT_FALSE(reader.item_by_name("chapter_1_2.xhtml"));
    } else if (std::string(c.format) == "chapters") {
      EXPECT_NE(read_file(book / to_path("第3章 城门.txt")).find(after), std::string::npos);
      EXPECT_FALSE(fs::exists(book / to_path("第2章 路上.txt")));
    } else {
      EXPECT_NE(read_file(book).find(after), std::string::npos);
    }
  }
}

// The EPUB update through the command line, against a book downloaded before: an entry that lost
// its chapter id keeps the page the book holds for it at its place (a book with nothing else new
// is unchanged and not rewritten), and a new entry without id is one skipped chapter, named on the
// console and in `skipped`, while the rest is reused or fetched and the book is written.
TEST_F(CommandLineChapters, TheEpubUpdateKeepsTheHeldPageOfAnEntryWithoutIdAndSkipsANewOne) {
  struct update_case {
    const char* name;
    bool new_chapters;  // besides the held entry that lost its id
    int status;
    const char* book_status;
    int fetched;
    json skipped;
  };
  const update_case cases[] = {
      {"only a held entry lost its id", false, 0, "unchanged", 0, json::array()},
      {"a new entry without id too", true, 3, "partial", 1,
       json::array({{{"id", ""}, {"title", "第7章 归来"}}})},
  };
  const std::string file = "更新/测试之书.epub";
  fs::create_directories(in_work("更新"));

  for (const update_case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(in_work(file));
    site.replace_book(testing::sample_book());
    json line;
    ASSERT_EQ(run({"download", "7001", "--format", "epub", "--output", "更新"}, line).status, 0);
    const std::string downloaded = read_file(in_work(file));
    const std::string held_page =
        epub_reader(path_string(in_work(file))).item_by_name("chapter_1_2.xhtml").value_or("");
    ASSERT_NE(held_page.find("道路很长。"), std::string::npos);

    testing::fake_book changed = testing::sample_book();
    changed.volumes[0].chapters[1].href = "/chapter/no-id";
    if (c.new_chapters) {
      changed.volumes[1].chapters.push_back(
          {"8014", "第7章 归来", "<p>他回来了。</p>", "/chapter/no-id", {}});
      changed.volumes[1].chapters.push_back({"8015", "第8章 远行", "<p>他又走了。</p>", {}, {}});
    }
    site.replace_book(changed);
    const testing::piped_result r = run({"update", file}, line);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(line["status"], c.book_status);
    EXPECT_EQ(line["chapters"], c.new_chapters ? 8 : 6);
    EXPECT_EQ(line["reused"], 6);
    EXPECT_EQ(line["fetched"], c.fetched);
    EXPECT_EQ(line["skipped"], c.skipped);
    EXPECT_EQ(line["file"], testing::printed_path(in_work(file)));
    EXPECT_EQ(site.chapter_requests("8014"), 0);
    if (!c.new_chapters) {
      EXPECT_EQ(read_file(in_work(file)), downloaded);
      continue;
    }
    EXPECT_NE(r.err.find("无法获取章节内容: 第7章 归来，跳过。"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("跳过 1 章\n第7章 归来\n"), std::string::npos) << r.err;
    epub_reader reader(path_string(in_work(file)));
    EXPECT_EQ(reader.item_by_name("chapter_1_2.xhtml"), held_page);
    EXPECT_FALSE(reader.item_by_name("chapter_2_4.xhtml"));
    EXPECT_NE(reader.item_by_name("chapter_2_5.xhtml").value_or("").find("他又走了。"),
              std::string::npos);
  }
}

// A server that sends a byte now and then never lets a wait for data run out; each attempt still
// ends at its whole-request bound, ten waits, as a time-out, and the book goes on. With the
// time-outs at 1/20 a chapter waits 250 ms for data, twenty-five times the site's pause between
// bytes, and its whole request is bounded at 2.5 s; without the bound the run would last until
// the site gives up after a minute, past the run's own deadline.
TEST_F(CommandLineChapters, ATricklingReplyFailsAsATimeOutWithinTheBound) {
  site.script_chapter("8001", {testing::api_fault::trickle});
  json line;
  const testing::piped_result r =
      run({"download", "7001", "--format", "chapters", "--output", "分章"}, line,
          {"--timeout-scale", "0.05"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(line["status"], "complete");
  EXPECT_EQ(line["fetched"], 6);
  EXPECT_EQ(site.chapter_requests("8001"), 2);
  EXPECT_NE(r.err.find("发生异常: 请求超时：2500 毫秒内没有收完回复（"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("第1章 出发 获取失败，正在尝试重试...\n第 (1/3) 次重试获取章节内容\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("没有收到数据"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace qorel
