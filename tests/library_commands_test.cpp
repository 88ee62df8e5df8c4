// The library commands of the real program (qorel_testbed against the fake site): `check` asks
// only the book pages and writes nothing, `list` asks nothing and writes nothing, `update
// --recheck` replaces the chapters the site revised, and every report names the chapter numbers
// the directory skips. Standard output and standard error as pipes, as a scheduled task runs
// the program.

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "epub/epub_reader.h"
#include "failing_files.h"
#include "fake_site.h"
#include "formats/update_record.h"
#include "piped_run.h"
#include "platform/files.h"
#include "terminal_run.h"
#include "test_system.h"
#include "testbed_fixture.h"

namespace qorel {
namespace {

using nlohmann::json;
using testing::json_lines;

constexpr const char* generated_id = "9301";

// The book of `chapters` chapters of `generated_book`, chapter `revised` (counted from 1, 0:
// none) with a text the site changed since.
testing::fake_book generated(int chapters, int revised = 0) {
  // Chapter n gets the id 50000 + n, so the ids 50003 to 50006 in the tests below are chapters 3
  // to 6.
  testing::fake_book book = testing::generated_book(generated_id, chapters, 50001);
  if (revised > 0) {
    // `revised` counts from 1 and the vector from 0, so 4 picks index 3. It must not exceed
    // `chapters`. Only the article changes; id and title stay, so the revision can be seen only in
    // the text itself.
    testing::fake_chapter& chapter = book.volumes[0].chapters[revised - 1];
    chapter.article = "<p>" + chapter.title + "</p><p>作者修订后的正文。</p>";
  }
  return book;
}

class LibraryCommands : public testing::testbed_fixture {
 protected:
  LibraryCommands() : testbed_fixture("library") {}

  // The agreement is accepted before each test, since the commands that ask the site depend on it;
  // one test below takes it away again.
  void SetUp() override { testing::accept_agreement(site, home_); }

  testing::piped_result run(const std::vector<std::string>& command) const {
    return run_testbed(command);
  }

  // Downloads `book` into the library folder "书库" with `format`.
  void download(const std::string& book, const std::string& format = "text") {
    // Creating a folder that already exists is no error, so a test can call this once for each
    // book and format.
    fs::create_directories(library());
    const testing::piped_result r = run({"download", book, "--format", format, "--output", "书库"});
    // A failed ASSERT leaves only this helper. The calling test runs on, so later failures there
    // may stem from a download that failed here.
    ASSERT_EQ(r.status, 0) << r.err;
  }

  fs::path library() const { return in_work("书库"); }
  fs::path in_library(std::string_view name) const { return library() / to_path(name); }
  fs::path data_folder() const { return home_ / "qorel_data"; }

  // Every file under the home and the working folder with its bytes.
  std::map<std::string, std::string> all_files() const {
    // Two of these maps are equal only if no file was added, removed, renamed or changed between
    // them. Empty folders do not show up.
    std::map<std::string, std::string> files;
    for (const fs::path& root : {home_, work_}) {
      for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files[path_string(entry.path())] = read_file(entry.path());
      }
    }
    return files;
  }

  // The requests the site received from the `since`-th on.
  std::vector<testing::recorded_request> requests_since(std::size_t since) const {
    const std::vector<testing::recorded_request> all = site.requests();
    // `since` is the number of requests counted before a run, so what follows belongs to that run.
    // It must not exceed the present count, or the range would start past its end.
    return {all.begin() + static_cast<std::ptrdiff_t>(since), all.end()};
  }

  // Keeps the order of the requests and any repeats, so comparing the result with a list of ids
  // also shows a chapter asked for twice or out of turn.
  std::vector<std::string> chapters_asked_since(std::size_t since) const {
    std::vector<std::string> ids;
    for (const auto& r : requests_since(since)) {
      if (r.path == testing::fake_site::chapter_api_path) ids.push_back(r.params.at("item_id"));
    }
    return ids;
  }
};

// The library holds three books in two formats, two of them with the same id. After a chapter is
// added on the site, the test goes through the three exit statuses of `check`: 10 when a book is
// behind, 0 when all are current, 1 when a check failed.
TEST_F(LibraryCommands, CheckAsksOnlyTheBookPagesWritesNothingAndExitsTenWhenABookIsBehind) {
  download("7001");
  download("7001", "epub");
  site.add_book(generated(3));
  download(generated_id);
  // Not a book: `check` has to name it as skipped on standard error and print no JSON line for it.
  write_bytes(in_library("说明.md"), "我的书库\n");
  // One more chapter of the sample book on the site.
  testing::fake_book grown = testing::sample_book();
  // The eighth chapter of the sample book, so both saved copies with their seven chapters are one
  // behind.
  grown.volumes[1].chapters.push_back(
      {"8014", "第7章 归来", "<p>第7章 归来</p><p>他回来了。</p>", {}, {}});
  site.replace_book(grown);

  const std::map<std::string, std::string> before = all_files();
  // Counted after the downloads, so that their requests do not mix with those of the check.
  const std::size_t asked = site.requests().size();
  const testing::piped_result r = run({"check", "书库"});
  EXPECT_EQ(r.status, 10) << r.err;
  const std::vector<testing::recorded_request> requests = requests_since(asked);
  // One page request for each book file: the text and the EPUB copy of 7001 are asked for
  // separately.
  ASSERT_EQ(requests.size(), 3u);
  for (const auto& request : requests)
    EXPECT_TRUE(request.path.starts_with("/page/")) << request.path;
  EXPECT_EQ(all_files(), before);

  const std::vector<json> lines = json_lines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  // Looked up by file name, so the comparison does not depend on the order of the lines. A line
  // for a file not listed here makes `at` throw.
  const std::map<std::string, std::tuple<std::string, int, int, std::string>> expected = {
      {"测试之书.epub", {"epub", 7, 1, "behind"}},
      {"测试之书.txt", {"text", 7, 1, "behind"}},
      {"生成之书9301.txt", {"text", 3, 0, "current"}},
  };
  for (const json& line : lines) {
    const std::string file = line["file"];
    const auto& [format, chapters, new_chapters, status] =
        expected.at(path_string(to_path(file).filename()));
    EXPECT_EQ(line["format"], format) << file;
    EXPECT_EQ(line["chapters"], chapters) << file;
    EXPECT_EQ(line["new_chapters"], new_chapters) << file;
    EXPECT_EQ(line["status"], status) << file;
    EXPECT_TRUE(line["error"].is_null()) << file;
    // Pins the number of fields, so a field added to the report must be counted here as well.
    EXPECT_EQ(line.size(), 8u) << line.dump();
  }
  EXPECT_EQ(lines[0]["book"], "7001");
  EXPECT_NE(r.err.find("《测试之书》：有 1 章新章节"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("《生成之书9301》：已是最新"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("跳过：说明.md"), std::string::npos) << r.err;

  // Updated, every book is current.
  ASSERT_EQ(run({"update", "书库"}).status, 0);
  // The exit status turns from 10 to 0 once the update has fetched the missing chapter.
  EXPECT_EQ(run({"check", "书库"}).status, 0);

  // A book whose page the site no longer serves (an error page without title) fails the check.
  testing::fake_book gone = generated(3);
  gone.page_status = 404;
  gone.dropped = {testing::page_element::title};
  site.replace_book(gone);
  const testing::piped_result failed = run({"check", "书库"});
  EXPECT_EQ(failed.status, 1) << failed.err;
  // One book that fails does not stop the others: both copies of 7001 still report "current" with
  // a null error, and only the failed book carries an error text.
  for (const json& line : json_lines(failed.out)) {
    const bool generated_book = line["book"] == generated_id;
    EXPECT_EQ(line["status"], generated_book ? "failed" : "current") << line.dump();
    EXPECT_EQ(line["error"].is_null(), !generated_book) << line.dump();
  }
}

// Four books cover the outcomes: a text and an EPUB book that can be updated, a text book changed
// since its download, and a text file without a record.
TEST_F(LibraryCommands, ListAsksNothingAndTellsWhichBooksAnUpdateCanTakeAndWhyNot) {
  download("7001");
  download("7001", "epub");
  site.add_book(generated(3));
  download(generated_id);
  // The added note makes the file differ from what was downloaded, and `list` must give that as
  // the reason.
  append_bytes(in_library("生成之书9301.txt"), "\n我的读书笔记\n");
  // A text file that no download here wrote, so there is no record to take a book id from.
  write_bytes(in_library("别处的书.txt"), "别的程序下载的书\n");
  write_bytes(in_library("说明.md"), "我的书库\n");

  const std::map<std::string, std::string> before = all_files();
  const std::size_t asked = site.requests().size();
  const testing::piped_result r = run({"list", "书库"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(requests_since(asked).empty());
  EXPECT_EQ(all_files(), before);

  std::map<std::string, json> by_name;
  for (const json& line : json_lines(r.out)) {
    EXPECT_EQ(line.size(), 9u) << line.dump();
    // Keyed by bare file name, since the reported path also contains the folder.
    by_name[path_string(to_path(line["file"].get<std::string>()).filename())] = line;
  }
  // Four lines and not five: the `.md` file is not listed.
  ASSERT_EQ(by_name.size(), 4u) << r.out;
  // The update time of a text book comes from its record, whereas that of an EPUB book is read
  // from the book itself, as the comparison with `modified()` further down shows.
  const update_record record = read_update_record(data_folder() / to_path("测试之书.upd"));
  const json& text = by_name["测试之书.txt"];
  EXPECT_EQ(text["book"], "7001");
  EXPECT_EQ(text["format"], "text");
  EXPECT_EQ(text["encoding"], "utf-8");
  EXPECT_EQ(text["last_chapter"], "8013");
  EXPECT_EQ(text["updated"], record.last_update_time);
  EXPECT_EQ(text["updatable"], true);
  EXPECT_TRUE(text["reason"].is_null());

  const json& epub = by_name["测试之书.epub"];
  EXPECT_EQ(epub["book"], "7001");
  EXPECT_EQ(epub["format"], "epub");
  EXPECT_EQ(epub["updated"], epub_reader(path_string(in_library("测试之书.epub"))).modified());
  EXPECT_FALSE(epub["updated"].get<std::string>().empty());
  EXPECT_EQ(epub["updatable"], true);

  const json& changed = by_name["生成之书9301.txt"];
  EXPECT_EQ(changed["updatable"], false);
  EXPECT_NE(changed["reason"].get<std::string>().find("修改"), std::string::npos);
  const json& foreign = by_name["别处的书.txt"];
  EXPECT_EQ(foreign["updatable"], false);
  EXPECT_TRUE(foreign["book"].is_null());
  EXPECT_NE(foreign["reason"].get<std::string>().find("没有更新信息文件"), std::string::npos);

  // The table on standard error: a heading and a row per book.
  EXPECT_NE(r.err.find("书名"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("可更新"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("不可更新：没有更新信息文件"), std::string::npos) << r.err;

  // A folder that does not exist fails with exit status 1, unlike a folder with books that cannot
  // be updated, which gave 0 above.
  const testing::piped_result missing = run({"list", "不存在的书库"});
  EXPECT_EQ(missing.status, 1) << missing.err;
  EXPECT_NE(missing.err.find("文件不存在：不存在的书库"), std::string::npos) << missing.err;
}

TEST_F(LibraryCommands, CheckAndListNeverCreateTheDataFolder) {
  // Removes the agreement accepted in `SetUp` along with the folder, so both commands run as on a
  // first start.
  fs::remove_all(data_folder());
  fs::create_directories(library());
  write_bytes(in_library("某书.txt"), "一本书\n");
  const std::size_t asked = site.requests().size();
  const testing::piped_result listed = run({"list", "书库"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  // The file is listed although no data folder exists to hold a record for it.
  EXPECT_EQ(json_lines(listed.out).size(), 1u);
  // Without the agreement the check asks nothing.
  const testing::piped_result checked = run({"check", "书库"});
  EXPECT_EQ(checked.status, 1) << checked.err;
  EXPECT_TRUE(requests_since(asked).empty());
  EXPECT_FALSE(fs::exists(data_folder()));
  // The home folder stays completely empty, so nothing was created under another name either.
  EXPECT_EQ(testing::names_in(home_), std::vector<std::string>{});
}

TEST_F(LibraryCommands, TheReportNamesTheChapterNumbersTheDirectorySkips) {
  // Generated with no chapters, just to have a complete book to fill: title and volumes are
  // replaced below.
  testing::fake_book book = testing::generated_book("7300", 0, 1);
  book.title = "缺章之书";
  const auto chapter = [](std::string id, const std::string& title) {
    return testing::fake_chapter{std::move(id), title, "<p>" + title + "</p>", {}, {}};
  };
  // Ten, eleven and thirteen leave out 12. Numbers before the first chapter of a volume are not
  // reported: 1 to 9 are absent here and do not appear in the expected list.
  book.volumes = {{"第一卷",
                   {chapter("60001", "第十章 甲"), chapter("60002", "第十一章 乙"),
                    chapter("60003", "第十三章 丙")}},
                  // The second volume counts from one again.
                  {"第二卷", {chapter("60011", "第1节 丁"), chapter("60012", "第3节 戊")}}};
  site.add_book(book);
  for (const char* format : {"text", "epub"}) {
    SCOPED_TRACE(format);
    const testing::piped_result r = run({"download", "7300", "--format", format});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<json> lines = json_lines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    // One flat list over both volumes: 12 from the first, 2 from the second. The step from 13 back
    // to 1 is not a gap, because each volume is counted for itself.
    EXPECT_EQ(lines[0]["missing_numbers"], json::array({12, 2}));
    // Counts the chapters the directory really has, 3 + 2, without the missing numbers.
    EXPECT_EQ(lines[0]["chapters"], 5);
    // After the completeness line.
    EXPECT_NE(r.err.find("共 5 章：获取 5 章，跳过 0 章\n目录中缺少：第12章、第2节\n"),
              std::string::npos)
        << r.err;
  }
  // A directory without gaps: an empty list, no line.
  const testing::piped_result r = run({"download", "7001"});
  // The field is an empty array and not null when nothing is missing, so a reader of the report
  // can loop over it without a test.
  EXPECT_EQ(json_lines(r.out).at(0)["missing_numbers"], json::array());
  EXPECT_EQ(r.err.find("目录中缺少"), std::string::npos) << r.err;
}

// A text book is one run of text, so a revised chapter of another length shifts all that follows.
// The test checks that the part before the revision stays and that the rest is written anew.
TEST_F(LibraryCommands, RecheckRewritesATextBookFromItsFirstRevisedChapterAndAppendsTheNewOnes) {
  site.add_book(generated(5));
  download(generated_id);
  const fs::path book = in_library("生成之书9301.txt");
  const std::string before = read_file(book);
  // The site revised chapter 4 and published chapter 6.
  site.replace_book(generated(6, 4));

  const std::size_t asked = site.requests().size();
  // `--recheck 3` covers the last three saved chapters, 3 to 5 of five. With the new chapter that
  // makes the four requests expected below, 50003 to 50006.
  const testing::piped_result r = run({"update", path_string(book), "--recheck", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<json> lines = json_lines(r.out);
  ASSERT_EQ(lines.size(), 1u) << r.out;
  // Only chapter 4 counts: 3 and 5 were fetched again but had the same text, and 6 is new rather
  // than revised.
  EXPECT_EQ(lines[0]["revised"], 1);
  EXPECT_EQ(lines[0]["status"], "complete");
  EXPECT_NE(r.err.find("已修订: 第4章 无题"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("已修订: 第3章"), std::string::npos) << r.err;
  EXPECT_EQ(chapters_asked_since(asked),
            (std::vector<std::string>{"50003", "50004", "50005", "50006"}));

  const std::string after = read_file(book);
  // The offset is taken from the old bytes and used on both versions, which works because nothing
  // before it may change.
  const std::size_t revised_at = before.find("\n\n\n第4章 无题\n");
  ASSERT_NE(revised_at, std::string::npos);
  // Everything before the revised chapter byte for byte, the notice after the middle chapter
  // kept where it was.
  EXPECT_EQ(after.substr(0, revised_at), before.substr(0, revised_at));
  EXPECT_NE(after.find("第4章 无题\n作者修订后的正文。"), std::string::npos) << after;
  EXPECT_EQ(after.find("这是第4章。"), std::string::npos);
  EXPECT_NE(after.find("这是第5章。"), std::string::npos);
  EXPECT_TRUE(after.ends_with("第6章 无题\n这是第6章。")) << after.substr(after.size() - 80);
  const update_record record = read_update_record(data_folder() / to_path("生成之书9301.upd"));
  EXPECT_EQ(record.last_chapter_id, "50006");
  // The record must carry the hash of the rewritten file, not of the downloaded one.
  EXPECT_EQ(record.save_sha256, file_sha256(book));
  // The pending record exists only while an update is under way; none may be left once it has
  // finished.
  EXPECT_FALSE(fs::exists(pending_record_path(data_folder() / to_path("生成之书9301.upd"))));

  // Nothing revised since: the book stays as it is.
  const testing::piped_result again = run({"update", path_string(book), "--recheck", "2"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(json_lines(again.out).at(0)["revised"], 0);
  EXPECT_EQ(json_lines(again.out).at(0)["status"], "unchanged");
  EXPECT_EQ(read_file(book), after);
}

TEST_F(LibraryCommands, RecheckWithoutNewChaptersStillWritesTheRevisedOne) {
  site.add_book(generated(4));
  download(generated_id);
  const fs::path book = in_library("生成之书9301.txt");
  // Chapter 4 is both the last and the revised one, so the rewrite starts at the last heading and
  // no new chapter follows.
  site.replace_book(generated(4, 4));
  const testing::piped_result r = run({"update", path_string(book), "--recheck", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  const json line = json_lines(r.out).at(0);
  EXPECT_EQ(line["revised"], 1);
  EXPECT_EQ(line["status"], "complete");
  EXPECT_TRUE(read_file(book).ends_with("第4章 无题\n作者修订后的正文。"));
  EXPECT_EQ(read_update_record(data_folder() / to_path("生成之书9301.upd")).save_sha256,
            file_sha256(book));
}

TEST_F(LibraryCommands, RecheckLeavesATextBookTheReaderChangedAlone) {
  site.add_book(generated(4));
  download(generated_id);
  const fs::path book = in_library("生成之书9301.txt");
  append_bytes(book, "\n我的读书笔记\n");
  const std::string changed = read_file(book);
  // The site offers a revision within reach of the recheck and a new chapter, so there would be
  // something to write if the change in the file went unnoticed.
  site.replace_book(generated(5, 3));

  const std::size_t asked = site.requests().size();
  const testing::piped_result r = run({"update", path_string(book), "--recheck", "2"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("《生成之书9301》已被修改，没有更新"), std::string::npos) << r.err;
  EXPECT_EQ(json_lines(r.out).at(0)["revised"], 0);
  EXPECT_EQ(read_file(book), changed);
  // The book is refused before any chapter is fetched, so no requests are spent on it.
  EXPECT_TRUE(chapters_asked_since(asked).empty());
}

TEST_F(LibraryCommands, RecheckReplacesTheRevisedPagesOfAnEpubBookAndKeepsTheOthers) {
  site.add_book(generated(5));
  download(generated_id, "epub");
  const fs::path book = in_library("生成之书9301.epub");
  // Opens the book anew on each call, so it reads the pages of the file as it is at that moment. A
  // missing page gives an empty string, which fails the search for its text.
  const auto page = [&](const char* name) {
    epub_reader reader(path_string(book));
    return reader.item_by_name(name).value_or("");
  };
  site.replace_book(generated(6, 4));

  const std::size_t asked = site.requests().size();
  const testing::piped_result r = run({"update", path_string(book), "--recheck", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  const json line = json_lines(r.out).at(0);
  EXPECT_EQ(line["revised"], 1);
  EXPECT_EQ(line["status"], "complete");
  EXPECT_NE(r.err.find("已修订: 第4章 无题"), std::string::npos) << r.err;
  // The last two of the five saved chapters, 4 and 5, and then the new chapter 6. Chapter 3 lies
  // outside the recheck and is not asked for.
  EXPECT_EQ(chapters_asked_since(asked), (std::vector<std::string>{"50004", "50005", "50006"}));
  EXPECT_NE(page("chapter_1_4.xhtml").find("作者修订后的正文。"), std::string::npos);
  EXPECT_NE(page("chapter_1_5.xhtml").find("这是第5章。"), std::string::npos);
  EXPECT_NE(page("chapter_1_6.xhtml").find("这是第6章。"), std::string::npos);
  EXPECT_NE(page("chapter_1_3.xhtml").find("这是第3章。"), std::string::npos);

  // Nothing revised and nothing new: on the command line the book is left as it is.
  const std::string rebuilt = read_file(book);
  const testing::piped_result again = run({"update", path_string(book), "--recheck", "2"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(json_lines(again.out).at(0)["status"], "unchanged");
  EXPECT_EQ(json_lines(again.out).at(0)["revised"], 0);
  EXPECT_EQ(read_file(book), rebuilt);
}

// Each command is a usage error: a missing value, a value that is no number, the option given
// twice, the option on `check`, and `list` without a folder. All must end with exit status 2 and
// print nothing on standard output.
TEST_F(LibraryCommands, RecheckIsAnUpdateOptionOnly) {
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"update", "书库", "--recheck"},
        std::vector<std::string>{"update", "书库", "--recheck", "x"},
        std::vector<std::string>{"update", "书库", "--recheck=1", "--recheck=2"},
        std::vector<std::string>{"check", "书库", "--recheck", "1"},
        std::vector<std::string>{"list"}}) {
    const testing::piped_result r = run(command);
    EXPECT_EQ(r.status, 2) << command.back() << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

}  // namespace
}  // namespace qorel
