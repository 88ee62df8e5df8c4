// The update of text books against the fake site: books and records are made by hand (preamble,
// chapters, a record written by `write_update_record`), so these tests stand apart from the
// download modes.

#include "update/text_update.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/chinese_script.h"
#include "encoding/encode.h"
#include "failing_files.h"
#include "fake_site.h"
#include "formats/update_journal.h"
#include "formats/update_record.h"
#include "platform/console.h"
#include "platform/files.h"
#include "scratch_folder.h"
#include "site/book_reference.h"
#include "site/text_preamble.h"
#include "update/qorel_update.h"

namespace qorel {
namespace {

using testing::api_fault;
using testing::failing_files;
using testing::fake_book;
using testing::sample_book;

const std::vector<std::string> sample_ids = {"8001", "8002", "8003", "8011", "8012", "8013"};

// Title and text of the sample book's chapters, as the text form delivers them.
std::string sample_block(std::size_t index) {
  // The article must be exactly two paragraphs, since only the outer tags and the one seam between
  // them are cut away. For "<p>A</p><p>BC</p>" (17 characters) the seam is found at 4; the first
  // paragraph is 4 - 3 = 1 character from 3, the second starts at 4 + 7 = 11 and is 17 - 4 - 7 - 4
  // = 2 characters long.
  const fake_book book = sample_book();
  const auto chapters = book.all_chapters();
  const auto& chapter = *chapters.at(index);
  const auto body_start = chapter.article.find("</p><p>");
  const std::string first = chapter.article.substr(3, body_start - 3);
  const std::string second =
      chapter.article.substr(body_start + 7, chapter.article.size() - body_start - 7 - 4);
  // The separating newlines stand before the title, not after the text, so blocks can be joined
  // one after another and a book ends without a trailing newline.
  return "\n\n\n" + chapter.title + "\n\n" + first + "\n" + second;
}

// Gives each test its own working folder with a data folder for the records and a batch folder for
// books. A test makes books with `make_book`, queues the console answers, runs an update, then
// compares the bytes of book and record with what `appended` and `read_update_record` give.
class TextUpdate : public testing::site_test {
 protected:
  TextUpdate() {
    fs::create_directories(data);
    fs::create_directories(batch);
  }

  // The sample book as a download would have left it: the preamble and the first `chapters`
  // chapters, encoded with `encoding`, and its record naming `recorded_id`.
  fs::path make_book(const fs::path& folder, const std::string& file_name, std::size_t chapters,
                     const std::optional<std::string>& recorded_id,
                     const std::string& encoding = "utf-8", const recorded_options& options = {}) {
    // The chapter count and the recorded id are independent, so the caller must pass a matching
    // pair (3 with "8003") unless the mismatch is what it tests. An id of `nullopt` gives the
    // record the update reports as damaged.
    const fake_book book = sample_book();
    std::string text = text_preamble(book.title, book.info, book.intro);
    for (std::size_t i = 0; i < chapters; ++i) text += sample_block(i);
    fs::path path = folder / to_path(file_name);
    write_bytes(path, encode_text(text, encoding));
    // Must follow the writing of the book: the record is given the path, not a digest, and the
    // digest it stores has to be that of the finished file, or the update would stop to ask about
    // a changed book.
    write_update_record(record_path_for(data, file_name), page_url(), recorded_id, encoding, path,
                        options);
    return path;
  }

  std::string page_url() const { return book_page_url("7001", site_endpoints); }
  fs::path record_of(const std::string& file_name) const {
    return record_path_for(data, file_name);
  }
  // The bytes an update appends: each chapter encoded on its own, without a byte-order mark.
  std::string appended(std::size_t from, std::size_t to, const std::string& encoding = "utf-8") {
    // `from` and `to` are zero-based directory positions with `to` left out: `appended(3, 6)` is
    // chapters 8011, 8012 and 8013. Equal bounds give an empty string, which the tests use to say
    // that nothing was appended.
    std::string bytes;
    for (std::size_t i = from; i < to; ++i)
      bytes += encode_counted(sample_block(i), encoding, text_position::continuation).bytes;
    return bytes;
  }
  // Searches everything the fixture's console has shown since the test began. Tests that loop over
  // cases use a `scripted_console` of their own, or remember how much was already printed, where
  // earlier output would blur the answer.
  bool printed(std::string_view text) const {
    return console.text().find(text) != std::string::npos;
  }
  // The colour's start sequence must stand directly before the text, so this matches only the
  // beginning of a coloured stretch; `raw()` is needed because the sequences are looked for too.
  bool printed_in(colour c, std::string_view text) const {
    return console.raw().find(std::string(sgr_start(c)) + std::string(text)) != std::string::npos;
  }
  // The answers must be queued on `console` before this call, since the update asks for its mode
  // and path while it runs. Without a user agent given, the requests are expected to carry none.
  void run_update() { qorel_update(std::nullopt, folders(), site_endpoints); }
  // A single update of `book` killed at the `skip`-th call of `failing` after `landed` bytes.
  void kill_update(const fs::path& book, failing_files::step failing, std::size_t skip,
                   std::size_t landed) {
    // Constructed after the caller has made its book, so that the calls made for the book do not
    // count towards `skip`, which counts from 0. It goes out of scope on return, so the caller's
    // next update meets a working disk.
    failing_files disk(failing, skip, failing_files::effect::kill, landed);
    console.answer("1").answer(path_string(book));
    // The simulated kill has to come out of the whole update uncaught; a handler that swallowed it
    // could tidy up, which a killed process cannot do.
    EXPECT_THROW(run_update(), testing::simulated_kill);
  }
  // The batch folder is not among these paths; the batch tests put books into `更新` under the
  // working folder and name no path at all.
  program_folders folders() const { return {data, data / "config.json", data / "chapters"}; }
  // The append of an update whose record names `recorded_id`, without record or journal.
  std::string append_after(const std::string& url, const std::string& recorded_id,
                           const fs::path& book) {
    // Goes straight to `download_novel`, so there is no digest check and no question, and the
    // result can be compared with the id or constant it returns. The start is taken from
    // `recorded_id`, not from a record on disk, and the encoding keeps its default, which the
    // callers compare with UTF-8 bytes.
    download_request request;
    request.book = book_ref_for_url(url, site_endpoints);
    request.start_chapter_id = recorded_id;
    request.site = site_endpoints;
    book_report report;
    return download_novel(request, {book, {}, data / "chapters"}, report);
  }

  // Declared before the paths below, which are made from it.
 private:
  testing::scratch_working_folder working_folder_{"update"};

 protected:
  fs::path work = working_folder_.path();
  fs::path data = work / "data";
  // The folder's name is fixed: it is the one the batch prompt tells the user to put the books in.
  fs::path batch = work / to_path("更新");
};

TEST_F(TextUpdate, SingleUpdateAppendsTheNewChaptersAndRenewsTheRecord) {
  const fs::path book = make_book(work, "测试之书.txt", 3, "8003");
  const std::string before = read_file(book);
  // An empty answer to the menu picks the single update, just as "1" does; the second answer is
  // the book's path.
  console.answer("").answer(path_string(book));
  run_update();

  EXPECT_EQ(read_file(book), before + appended(3, 6));
  const update_record record = read_update_record(record_of("测试之书.txt"));
  EXPECT_EQ(record.last_chapter_id, "8013");
  EXPECT_EQ(record.url, page_url());
  EXPECT_EQ(record.encoding, "utf-8");
  // The digest must cover the book after the append, otherwise the next update would take the new
  // chapters for a reader's change.
  EXPECT_EQ(record.save_sha256, file_sha256(book));
  EXPECT_TRUE(printed_in(colour::green, "hash校验通过！"));
  EXPECT_TRUE(printed("正在尝试更新: 测试之书\n"));
  // Matches just the century of the recorded time, so the test does not depend on the day it runs.
  EXPECT_TRUE(printed("上次更新时间20"));
  EXPECT_TRUE(printed("已增加: 第4章 客栈\n已增加: 第5章 夜谈\n已增加: 第6章 启程\n"));
  EXPECT_TRUE(printed("测试之书 已更新完成。\n\n"));
  // One request for each of the three new chapters; those already in the book are not fetched
  // again.
  EXPECT_EQ(site.requests_to(testing::fake_site::chapter_api_path).size(), 3u);
  for (const auto& request : site.requests()) EXPECT_FALSE(request.user_agent) << request.target;
}

TEST_F(TextUpdate, BatchUpdateEncodesEachChapterOnItsOwnAndGoesThroughEveryBook) {
  // utf-16 writes a byte-order mark at the start of the book only, not before each chapter.
  const fs::path behind = make_book(batch, "落后.txt", 4, "8011", "utf-16");
  // Holds all six chapters and names the last one, so there is nothing after the recorded id to
  // append.
  const fs::path current = make_book(batch, "最新.txt", 6, "8013");
  // Has the right suffix but no record, so the batch names it as not updatable and goes on with
  // the others.
  write_bytes(batch / to_path("陌生.txt"), "no record");
  // The suffix is compared with its case: this file is passed over without even a message, unlike
  // the one above.
  write_bytes(batch / to_path("大写.TXT"), "ignored");
  const std::string behind_before = read_file(behind);
  const std::string current_record = read_file(record_of("最新.txt"));
  console.answer("2").answer("");
  qorel_update("agent/2.0", folders(), site_endpoints);

  for (const auto& request : site.requests()) EXPECT_EQ(request.user_agent, "agent/2.0");
  EXPECT_EQ(read_file(behind), behind_before + appended(4, 6, "utf-16"));
  EXPECT_EQ(read_update_record(record_of("落后.txt")).last_chapter_id, "8013");
  EXPECT_EQ(read_update_record(record_of("落后.txt")).save_sha256, file_sha256(behind));
  EXPECT_TRUE(printed("落后 已更新完成。\n"));
  // Already current: neither the book nor the record's time changes.
  EXPECT_TRUE(printed("最新 已是最新，不需要更新。\n\n"));
  // Comparing the whole record also covers its time line, which would differ if the record had
  // been rewritten.
  EXPECT_EQ(read_file(record_of("最新.txt")), current_record);
  EXPECT_TRUE(printed("陌生 不是通过此工具下载，无法更新\n"));
  EXPECT_FALSE(printed("大写"));
  EXPECT_FALSE(printed("没有可更新的文件"));
}

// A note added after the record was written makes the digest differ. The update must then ask,
// accept nothing but an exact answer, and on "no" leave both files byte for byte as they were.
TEST_F(TextUpdate, ChangedBookAsksBeforeItIsUpdated) {
  struct mismatch_case {
    const char* name;
    bool batch;
    std::string answer;
    std::string cancel_message;  // empty when the update goes on
  };
  const mismatch_case cases[] = {
      {"single yes", false, "yes", ""},
      {"single no", false, "no", "更新已取消"},
      {"batch no", true, "no", "《测试之书》的更新已取消"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A console for this case alone, so that the searches below cannot find text printed by an
    // earlier case.
    testing::scripted_console script;
    // The record's path is built from the data folder and the file name, not from the book's
    // folder, so the single and batch cases share one record that is written anew here.
    const fs::path book = make_book(c.batch ? batch : work, "测试之书.txt", 3, "8003");
    append_bytes(book, "读者的批注");
    const std::string before = read_file(book);
    const std::string record_before = read_file(record_of("测试之书.txt"));
    if (c.batch)
      script.answer("2").answer("");
    else
      script.answer("1").answer(path_string(book));
    // "YES" and an empty line are both refused and the question is put again; the third answer
    // decides.
    script.answer("YES").answer("").answer(c.answer);
    qorel_update(std::nullopt, folders(), site_endpoints);

    const std::string out = script.text();
    EXPECT_NE(script.raw().find(std::string(sgr_start(colour::red)) + "hash校验未通过！"),
              std::string::npos);
    EXPECT_NE(
        out.find("这往往意味着文件已被修改，是否继续更新？(yes/no):YES\n输入错误，请重新输入\n"
                 "这往往意味着文件已被修改，是否继续更新？(yes/no):\n输入错误，请重新输入\n"),
        std::string::npos);
    if (c.cancel_message.empty()) {
      // The reader's note stays where it is, with the new chapters after it, and the new digest
      // covers both.
      EXPECT_EQ(read_file(book), before + appended(3, 6));
      EXPECT_EQ(read_update_record(record_of("测试之书.txt")).save_sha256, file_sha256(book));
    } else {
      EXPECT_NE(script.raw().find(std::string(sgr_start(colour::red)) + c.cancel_message),
                std::string::npos);
      EXPECT_EQ(read_file(book), before);
      EXPECT_EQ(read_file(record_of("测试之书.txt")), record_before);
      // The time of the last update is printed only once the check is passed, so a cancelled book
      // must not show it.
      EXPECT_EQ(out.find("上次更新时间"), std::string::npos);
    }
    // The cancelled book was the only one in the folder, and a cancelled book does not count as
    // one that could be updated.
    if (c.batch) EXPECT_NE(out.find("没有可更新的文件"), std::string::npos);
    fs::remove(book);
  }
}

TEST_F(TextUpdate, BatchInWhichEveryBookIsCancelledHasNothingToUpdate) {
  for (const char* name : {"甲.txt", "乙.txt"})
    append_bytes(make_book(batch, name, 3, "8003"), "!");
  console.answer("2").answer("").answer("no").answer("no");
  run_update();
  EXPECT_TRUE(printed("《甲》的更新已取消"));
  EXPECT_TRUE(printed("《乙》的更新已取消"));
  // The expected end starts after the book's name because the order in which the folder's books
  // are visited is not fixed here. Both cancelled books are counted as failed in the closing line.
  EXPECT_TRUE(console.text().ends_with(
      "的更新已取消\n没有可更新的文件\n共 2 本：完成 0 本，跳过 0 本，失败 2 本\n"))
      << console.text();
}

TEST_F(TextUpdate, OlderRecordSkipsTheDigestAndBecomesAFiveLineRecord) {
  const fs::path book = make_book(work, "测试之书.txt", 3, "8003");
  // Replaces the record from `make_book` with the older form of four lines: time, page, last
  // chapter and encoding. With no digest in it there is nothing to check the book against.
  write_text(record_of("测试之书.txt"), "2020-01-01 00:00:00\n" + page_url() + "\n8003\nutf-8");
  console.answer("1").answer(path_string(book));
  run_update();
  EXPECT_TRUE(printed_in(colour::yellow, "此小说可能由老版本下载，跳过hash校验"));
  EXPECT_FALSE(printed("hash校验通过"));
  const update_record record = read_update_record(record_of("测试之书.txt"));
  // The rewritten record has a digest, so from the next update on this book is checked like the
  // others.
  EXPECT_FALSE(record.older);
  EXPECT_EQ(record.save_sha256, file_sha256(book));
  EXPECT_EQ(record.last_chapter_id, "8013");
}

// Recorded id 8002 stands at position 1, so appending begins at position 2 with 8003. Id 9999 is
// in no entry; the result is "Failed", and since `appended(6, 6)` is empty the book must be
// unchanged.
TEST_F(TextUpdate, RecordNamesWhereAppendingBegins) {
  struct start_case {
    const char* name;
    std::string recorded_id;
    std::size_t chapters_in_book;
    std::string result;
    std::size_t first_appended;  // 6: nothing
  };
  const start_case cases[] = {
      {"after the recorded chapter", "8002", 2, "8013", 2},
      // Appending the whole directory again would hold every chapter twice.
      {"id not in the directory: nothing", "9999", 3, "Failed", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path book = make_book(work, "测试之书.txt", c.chapters_in_book, c.recorded_id);
    const std::string before = read_file(book);
    EXPECT_EQ(append_after(page_url(), c.recorded_id, book), c.result);
    EXPECT_EQ(read_file(book), before + appended(c.first_appended, 6));
  }
}

// Four causes met at different points: before anything is fetched for the first three, after the
// first new chapter has arrived for the last. In each the book and record keep their bytes, no
// pending record stays behind, and the report carries the cause.
TEST_F(TextUpdate, UpdateThatCannotAppendFailsAndLeavesBookAndRecord) {
  using step = failing_files::step;
  const struct {
    const char* name;
    std::string recorded_id;
    std::string encoding;
    std::string cause;
    std::string printed;  // in red
    step failing;         // of the file doorway during the update
    bool chapter_asked;   // the first new chapter was requested
  } cases[] = {
      {"last chapter no longer in the directory", "9999", "utf-8",
       "上次更新的最后一章已不在目录中，为避免重复，本书未更新；如需完整的书，请重新下载。",
       "上次更新的最后一章已不在目录中，为避免重复，本书未更新；如需完整的书，请重新下载。",
       step::none, false},
      {"unknown encoding", "8003", "klingon-8", "更新信息文件记录的编码无法识别：klingon-8",
       "更新信息文件记录的编码无法识别：klingon-8", step::none, false},
      {"record cannot be written", "8003", "utf-8", "无法写入更新信息文件：",
       "无法写入更新信息文件：", step::write, false},
      {"journal cannot be written", "8003", "utf-8", "写入文件失败：", "发生异常: \n写入文件失败：",
       step::rename, true},
  };
  // With an empty store folder a chapter kept from an earlier run cannot stand in for a request,
  // so the count of requests for 8011 can be relied on.
  const program_folders without_store{data, data / "config.json", {}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::scripted_console script;
    const fs::path book = make_book(work, "测试之书.txt", 3, c.recorded_id);
    // The record is written a second time to give it the case's encoding. Passing that encoding to
    // `make_book` would also encode the text with it, which cannot work for an unknown name such
    // as "klingon-8".
    write_update_record(record_of("测试之书.txt"), page_url(), c.recorded_id, c.encoding, book);
    const std::string before = read_file(book);
    const std::string record_before = read_file(record_of("测试之书.txt"));
    // The site counts over the whole test, so each case compares with the count at its own start.
    const int requests_before = site.chapter_requests("8011");
    book_report report;
    {
      // The block limits the failing disk to the update itself; the book was made before it and
      // the files are read back after it. `step::none` lets every call through.
      failing_files disk(c.failing);
      update_text_book(book, record_of("测试之书.txt"), "测试之书",
                       {update_kind::unattended, {}, without_store, site_endpoints}, report);
    }
    EXPECT_NE(script.raw().find(std::string(sgr_start(colour::red)) + c.printed), std::string::npos)
        << script.text();
    EXPECT_NE(script.raw().find(std::string(sgr_start(colour::red)) + "更新失败"),
              std::string::npos);
    EXPECT_EQ(script.text().find("已更新完成"), std::string::npos);
    EXPECT_EQ(report.status, book_status::failed);
    ASSERT_TRUE(report.error);
    // The report holds the bare cause. In the journal case the console shows the heading "发生异常: "
    // before it, which is why `printed` and `cause` are separate fields.
    EXPECT_TRUE(report.error->starts_with(c.cause)) << *report.error;
    EXPECT_EQ(read_file(book), before);
    EXPECT_EQ(read_file(record_of("测试之书.txt")), record_before);
    EXPECT_FALSE(fs::exists(pending_record_path(record_of("测试之书.txt"))));
    // An unwritable record is noticed before any chapter is requested. The journal is written once
    // a chapter is at hand, so its failure comes after 8011 was asked for, and the chapter must
    // still not stay in the book.
    EXPECT_EQ(site.chapter_requests("8011"), requests_before + (c.chapter_asked ? 1 : 0));
  }
}

TEST_F(TextUpdate, RecordedIdFoundTwiceResumesAfterTheLaterEntry) {
  fake_book twice = sample_book();
  twice.volumes[1].chapters[1].href = "/reader/8002";  // the fifth entry links chapter 8002
  site.replace_book(twice);
  const fs::path book = make_book(work, "测试之书.txt", 2, "8002");
  const std::string before = read_file(book);
  EXPECT_EQ(append_after(page_url(), "8002", book), "8013");
  // The directory now reads 8001, 8002, 8003, 8011, 8002, 8013, so the recorded id stands at
  // positions 1 and 4. Going on after position 4 leaves just 8013; going on after position 1 would
  // append 8003, 8011 and 8002 as well.
  EXPECT_EQ(read_file(book), before + appended(5, 6));
}

TEST_F(TextUpdate, CtrlCKeepsTheAppendedChaptersAndRecordsTheLastOfThem) {
  // The interrupt arrives with the request for the fifth chapter, after 8002, 8003 and 8011 have
  // been appended.
  site.script_chapter("8012", {api_fault::interrupt});
  const fs::path book = make_book(work, "测试之书.txt", 1, "8001");
  const std::string before = read_file(book);
  console.answer("1").answer(path_string(book));
  run_update();

  EXPECT_EQ(read_file(book), before + appended(1, 4));
  const update_record record = read_update_record(record_of("测试之书.txt"));
  // The record has to name the last chapter that reached the book, not the last of the directory,
  // or the next update would leave out 8012 and 8013.
  EXPECT_EQ(record.last_chapter_id, "8011");
  EXPECT_EQ(record.save_sha256, file_sha256(book));
  EXPECT_TRUE(printed_in(colour::red, "发生异常: \n"));
  // The interruption is followed by the normal ending: the counts (3 chapters fetched, none
  // skipped) and the line that the book was updated, because the record is still rewritten.
  EXPECT_TRUE(
      printed("发生异常: \n\n更新已被中断\n"
              "已追加的章节已保存在书中，更新信息文件随之更新；再次更新时将从中断处继续。\n"
              "共 6 章：获取 3 章，跳过 0 章\n测试之书 已更新完成。\n"));
  EXPECT_TRUE(printed_in(colour::yellow, "已追加的章节已保存在书中"));
}

TEST_F(TextUpdate, FailedChapterIsSkippedAndTheRecordMovesPastIt) {
  // Three faults use up the attempts made for one chapter; with fewer scripted, a later attempt
  // could succeed and nothing would be skipped.
  site.script_chapter("8012", {api_fault::no_data, api_fault::no_data, api_fault::no_data});
  const fs::path book = make_book(work, "测试之书.txt", 3, "8003");
  const std::string before = read_file(book);
  // The returned id is that of the directory's last entry although 8012 is missing from the book,
  // so an append that starts after it does not come back to the skipped chapter.
  EXPECT_EQ(append_after(page_url(), "8003", book), "8013");
  EXPECT_EQ(read_file(book), before + appended(3, 4) + appended(5, 6));
  EXPECT_TRUE(printed("无法获取章节内容: 第5章 夜谈，跳过。"));
}

TEST_F(TextUpdate, PageFailuresLeaveBookAndRecordUnchanged) {
  struct page_case {
    const char* name;
    std::string url;
    std::string result;
    std::string message;
  };
  const page_case cases[] = {
      {"missing book", book_page_url("404404", site_endpoints), "Not Found",
       "该小说已不存在或禁止网页阅读！（或网络连接异常）"},
      {"refused connection", "http://localhost:1/page/7001", "Failed", "无法连接到小说网站："},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::scripted_console script;
    const fs::path book = make_book(batch, "测试之书.txt", 3, "8003");
    // Points the record at the case's page, so that the batch run below meets the same failure as
    // the direct call.
    write_update_record(record_of("测试之书.txt"), c.url, "8003", "utf-8", book);
    const std::string before = read_file(book);
    const std::string record_before = read_file(record_of("测试之书.txt"));
    // The direct call shows which constant `download_novel` returns; the batch run after it shows
    // that the same failure keeps the record from being rewritten, its time included.
    EXPECT_EQ(append_after(c.url, "8003", book), c.result);
    EXPECT_NE(script.raw().find(std::string(sgr_start(colour::red)) + c.message),
              std::string::npos);

    script.answer("2").answer("");
    qorel_update(std::nullopt, folders(), site_endpoints);
    EXPECT_NE(script.raw().find(std::string(sgr_start(colour::red)) + "更新失败"),
              std::string::npos);
    EXPECT_EQ(read_file(book), before);
    EXPECT_EQ(read_file(record_of("测试之书.txt")), record_before);
  }
}

TEST_F(TextUpdate, PageTimeOutIsReportedApart) {
  fake_book stalling = sample_book();
  // The page is left hanging rather than refused, which must give its own result and message,
  // apart from "Failed" for a connection that could not be made.
  stalling.page_stalls = true;
  site.replace_book(stalling);
  const fs::path book = make_book(work, "测试之书.txt", 3, "8003");
  const std::string before = read_file(book);
  EXPECT_EQ(append_after(page_url(), "8003", book), "Timeout");
  EXPECT_TRUE(printed_in(colour::red, "连接超时，请检查网络连接是否正常。"));
  EXPECT_EQ(read_file(book), before);
}

TEST_F(TextUpdate, BrokenRecordsAndBooksStopOnlyTheirOwnBook) {
  make_book(batch, "损坏.txt", 0, std::nullopt);  // "None": damaged
  make_book(batch, "残缺.txt", 3, "8003");
  // Three lines, with the encoding missing: neither the current form nor the older one of four
  // lines, so the record cannot be read.
  write_text(record_of("残缺.txt"), "2020-01-01 00:00:00\n" + page_url() + "\n8003");
  // A folder cannot be opened for appending; its older record skips the digest.
  fs::create_directories(batch / to_path("文件夹.txt"));
  write_text(record_of("文件夹.txt"), "t\n" + page_url() + "\n8003\nutf-8");
  const fs::path good = make_book(batch, "完好.txt", 5, "8012");
  const std::string good_before = read_file(good);
  const std::string record_of_folder = read_file(record_of("文件夹.txt"));
  console.answer("2").answer("");
  run_update();

  EXPECT_TRUE(
      printed_in(colour::red, "信息文件已损坏，可能由于使用2.8.0/1/2版本导致，请重新下载此小说"));
  EXPECT_TRUE(printed_in(colour::red, "无法读取更新信息文件："));
  EXPECT_TRUE(printed_in(colour::red, "无法打开文件追加内容"));
  // A book that could not be opened received nothing, so its record must go on naming the old
  // chapter for a later try.
  EXPECT_EQ(read_file(record_of("文件夹.txt")), record_of_folder);
  // The intact book shares the batch with three broken ones and still gets its missing chapter,
  // 8013.
  EXPECT_EQ(read_file(good), good_before + appended(5, 6));
  EXPECT_TRUE(printed("完好 已更新完成。"));
  EXPECT_FALSE(printed("没有可更新的文件"));
}

TEST_F(TextUpdate, DroppedPathsAreFoundWhicheverWayTheConsoleQuotesThem) {
  // The blank in the name shows that only blanks at the end of the answer are cut, not those
  // inside the path.
  const fs::path book = make_book(work, "我的 书.txt", 6, "8013");
  const std::string path = path_string(book);
  for (const std::string& dropped : {"\"" + path + "\"", "'" + path + "' ", path + " "}) {
    SCOPED_TRACE(dropped);
    testing::scripted_console script;
    script.answer("1").answer(dropped);
    qorel_update(std::nullopt, folders(), site_endpoints);
    EXPECT_NE(script.text().find("我的 书 已是最新，不需要更新。"), std::string::npos);
  }
  // Quotes are taken off only as a matching pair.
  EXPECT_EQ(dropped_path("\"a'"), "\"a'");
  // A single quote is both the first and the last character; it must not count as a pair with
  // itself, which would ask for a piece of length -1.
  EXPECT_EQ(dropped_path("'"), "'");
  // Just the outermost pair goes; a second pair belongs to the name.
  EXPECT_EQ(dropped_path("\"\"a\"\""), "\"a\"");
}

TEST_F(TextUpdate, SingleUpdateChecksTheDroppedPath) {
  const fs::path book = make_book(work, "a.txt.b.txt", 6, "8013");
  // Each ".txt" in the name is replaced, not just the last, and the name shown to the user loses
  // both in the same way: "a.b".
  EXPECT_EQ(record_of("a.txt.b.txt"), data / "a.upd.b.upd");
  const fs::path stranger = work / "stranger.txt";
  write_bytes(stranger, "x");
  write_bytes(work / "upper.TXT", "x");
  // A refused path leads to the question again, so one run goes through all three answers. The
  // folder "sub" does not exist, so the last path is found only if ".." is resolved in the path's
  // text before the file is looked for.
  console.answer("1")
      .answer(path_string(work / "upper.TXT"))
      .answer(path_string(work / "nowhere.txt"))
      .answer(path_string(work / "sub" / ".." / "." / "a.txt.b.txt"));
  run_update();
  EXPECT_TRUE(printed("路径不正确，请重新输入\n"));
  EXPECT_TRUE(printed("文件不存在，请重新输入\n"));
  EXPECT_TRUE(printed("a.b 已是最新，不需要更新。"));

  testing::scripted_console script;
  script.answer("1").answer(path_string(stranger));
  qorel_update(std::nullopt, folders(), site_endpoints);
  // Here the stranger is named with its suffix, while the batch message in the test above leaves
  // it out.
  EXPECT_NE(script.text().find("stranger.txt 不是通过此工具下载，无法更新\n"), std::string::npos);

  // ".txt" is looked for first: a path holding both is a text book.
  const fs::path both = make_book(work, "书.epub.txt", 6, "8013");
  testing::scripted_console both_script;
  both_script.answer("1").answer(path_string(both));
  qorel_update(std::nullopt, folders(), site_endpoints);
  EXPECT_NE(both_script.text().find("书.epub 已是最新，不需要更新。"), std::string::npos);
  EXPECT_EQ(both_script.text().find("EPUB更新模式"), std::string::npos);
}

TEST_F(TextUpdate, MenuComparesChoicesExactly) {
  // Blanks around the digit and the Chinese numeral are refused, and the menu is shown again for
  // each; "2" is then taken and the empty answer meets the Enter prompt.
  console.answer(" 1").answer("1 ").answer("一").answer("2").answer("");
  run_update();
  const std::string prompt = "请选择更新模式:1 -> 单个更新 2-> 批量更新 3-> epub批量\n";
  const std::string invalid = "\n无效的选择，请重新输入。\n";
  // The console's text includes the echoed answers, so each refusal reads as the prompt, the
  // answer and the message.
  const std::string expected =
      prompt + " 1" + invalid + prompt + "1 " + invalid + prompt + "一" + invalid;
  EXPECT_EQ(console.text().substr(0, expected.size()), expected);
  EXPECT_TRUE(printed("请在程序目录下”更新“文件夹内放入需更新的文件\n按 Enter 键继续..."));
  EXPECT_TRUE(printed("没有可更新的文件"));
  // Shows that a refusal uses up one answer and no more.
  EXPECT_EQ(console.answers_left(), 0u);
}

TEST_F(TextUpdate, EpubPathIsHandedOnAndItsFailureReported) {
  write_bytes(work / to_path("书 名.epub"), "not a zip archive");
  // Menu choice 1 serves both kinds of book; the suffix of the path, once its quotes are off,
  // decides that the EPUB update takes over.
  console.answer("1").answer("\"" + path_string(work / to_path("书 名.epub")) + "\"");
  run_update();
  EXPECT_TRUE(printed_in(colour::yellow, "EPUB更新模式处于测试阶段，如发现问题请及时反馈。"));
  // The user's file is no EPUB book: said in the user's words, not as a fault of the program.
  EXPECT_TRUE(printed_in(colour::red, "不是可读取的EPUB文件：书 名.epub"));
  EXPECT_FALSE(printed("发生错误"));
}

TEST_F(TextUpdate, AUtf16BookKeepsOneByteOrderMarkThroughTwoUpdates) {
  const fs::path book = make_book(work, "测试之书.txt", 3, "8003", "utf-16");
  console.answer("").answer(path_string(book));
  run_update();
  fake_book longer = sample_book();
  // Becomes the directory's last entry, after the recorded 8013, so that the second update has
  // exactly one chapter to append.
  longer.volumes[1].chapters.push_back(
      {"8014", "第7章 归来", "<p>第7章 归来</p><p>他回到了村子。</p>", {}, {}});
  site.replace_book(longer);
  console.answer("").answer(path_string(book));
  run_update();

  // The expected text is put together by hand because `sample_block` reads the unchanged sample
  // book, which has no seventh chapter.
  std::string text = text_preamble(longer.title, longer.info, longer.intro);
  for (std::size_t i = 0; i < 6; ++i) text += sample_block(i);
  text += "\n\n\n第7章 归来\n\n第7章 归来\n他回到了村子。";
  const std::string bytes = read_file(book);
  EXPECT_EQ(bytes, encode_text(text, "utf-16"));  // one encode of the whole: one mark, at the start
  ASSERT_GE(bytes.size(), 2u);
  // Starts after the book's own mark in bytes 0 and 1 and moves by whole two-byte units, so the
  // second half of one character and the first half of the next are not mistaken for a mark.
  for (std::size_t at = 2; at + 1 < bytes.size(); at += 2)
    EXPECT_FALSE(bytes[at] == '\xFF' && bytes[at + 1] == '\xFE') << "mark at byte " << at;
  EXPECT_EQ(read_update_record(record_of("测试之书.txt")).last_chapter_id, "8014");
}

TEST_F(TextUpdate, SaysHowManyCharactersTheEncodingDropped) {
  fake_book odd = sample_book();
  odd.volumes[1].chapters[2].article = "<p>第6章 启程</p><p>Café 😀 ok</p>";
  site.replace_book(odd);
  // The first five chapters lose characters here as well, but the message counts just those of the
  // one chapter the update appends.
  const fs::path book = make_book(work, "测试之书.txt", 5, "8012", "latin-1");
  console.answer("").answer(path_string(book));
  run_update();
  // "第6章 启程" twice (heading and first paragraph) holds 8 characters latin-1 lacks; the emoji a
  // 9th.
  EXPECT_TRUE(
      printed_in(colour::yellow, "注意：有 9 个字符无法用 latin-1 编码保存，已从文件中略去。"));
  EXPECT_TRUE(printed("略去。\n测试之书 已更新完成。\n"));
  // The last 8 bytes are "Caf", the single byte E9 for é, which latin-1 has, two blanks and "ok":
  // the emoji is dropped without a substitute, leaving the blanks from either side of it.
  EXPECT_EQ(read_file(book).substr(read_file(book).size() - 8), "Caf\xE9  ok");
}

}  // namespace
}  // namespace qorel

namespace qorel {
namespace {

// The book holds each of the sample's chapters exactly once, in order, after the preamble.
void expect_whole_book(const fs::path& book, const std::string& first_three,
                       const std::string& rest) {
  EXPECT_EQ(read_file(book), first_three + rest);
}

TEST_F(TextUpdate, FullDiskMidChapterLeavesTheBookAsBeforeThatChapter) {
  const fs::path book = make_book(work, "测试之书.txt", 3, "8003");
  const std::string before = read_file(book);
  {
    // The second chapter's append (call 0 is the check before any) runs out of space after 10
    // of its bytes.
    failing_files disk(failing_files::step::append, 2, failing_files::effect::full_disk, 10);
    console.answer("1").answer(path_string(book));
    run_update();
  }
  // The 10 bytes that landed of chapter 8012 must have been taken out again, leaving 8011 as the
  // last whole chapter.
  EXPECT_EQ(read_file(book), before + appended(3, 4));
  const update_record record = read_update_record(record_of("测试之书.txt"));
  EXPECT_EQ(record.last_chapter_id, "8011");
  EXPECT_EQ(record.save_sha256, file_sha256(book));
  EXPECT_TRUE(printed_in(colour::red, "发生异常: \n追加内容失败："));
  EXPECT_TRUE(printed("（磁盘空间不足）"));

  // Space again: the next update goes on after the last whole chapter.
  console.answer("1").answer(path_string(book));
  // No answer is queued for the digest question: the record written after the failure has to match
  // the book, or this update would stop to ask.
  run_update();
  expect_whole_book(book, before, appended(3, 6));
  EXPECT_FALSE(fs::exists(pending_record_path(record_of("测试之书.txt"))));
}

// Each row stops the process at another point of the sequence that journals a chapter, appends it
// and finally writes the record. With three new chapters, renames 0 to 2 put the pending records
// in place and rename 3 the final record.
TEST_F(TextUpdate, UpdateKilledAtAnyStepIsFinishedByTheNextWithoutDuplicates) {
  using step = failing_files::step;
  const struct {
    const char* when;
    step failing;
    std::size_t skip;
    std::size_t landed;
  } kills[] = {
      {"writing the first pending record", step::write, 0, 5},
      {"before the first append", step::append, 1, 0},  // call 0 is the check before any
      {"mid-way through the second chapter", step::append, 2, 7},
      {"while flushing the third chapter", step::flush, 5, 0},
      {"renaming the second pending record", step::rename, 1, 0},
      {"writing the final record", step::rename, 3, 0},
  };
  for (const auto& kill : kills) {
    SCOPED_TRACE(kill.when);
    const fs::path book = make_book(work, "测试之书.txt", 3, "8003");
    const std::string before = read_file(book);
    kill_update(book, kill.failing, kill.skip, kill.landed);
    console.answer("1").answer(path_string(book));
    // Runs with just the mode and the path answered, so whatever the killed update left must be
    // settled from the journal without a question.
    run_update();
    expect_whole_book(book, before, appended(3, 6));
    const update_record record = read_update_record(record_of("测试之书.txt"));
    EXPECT_EQ(record.last_chapter_id, "8013");
    EXPECT_EQ(record.save_sha256, file_sha256(book));
    EXPECT_FALSE(printed_in(colour::red, "hash校验未通过！"));
    EXPECT_FALSE(fs::exists(pending_record_path(record_of("测试之书.txt"))));
    // Together with the listing of the data folder this shows that no temporary file or pending
    // record outlives the repair.
    EXPECT_EQ(testing::names_in(work), (std::vector<std::string>{"data", "更新", "测试之书.txt"}));
    EXPECT_EQ(testing::names_in(data),
              (std::vector<std::string>{"chapters", "locks", "测试之书.upd"}));
  }
}

// The options a book was downloaded with stay in its record through an update, and through the
// next update's repair of one that was killed.
TEST_F(TextUpdate, TheBooksOptionsStayInItsRecordThroughUpdatesAndKilledUpdates) {
  const recorded_options options = {{"convert", "s2t"}};
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed mid-way through the second chapter" : "a whole update");
    const fs::path book = make_book(work, "测试之书.txt", 3, "8003", "utf-8", options);
    // `make_book` writes the options into the record without converting the text, so the old
    // chapters stay in their script; the conversion is expected in the new ones alone.
    const std::string before = read_file(book);
    // Leaves one new chapter whole and 7 bytes of the next, so the options also have to survive
    // the way through the repair.
    if (killed) kill_update(book, failing_files::step::append, 2, 7);
    console.answer("1").answer(path_string(book));
    run_update();
    // The new chapters in the book's script.
    expect_whole_book(book, before, run_chinese_script_converter("s2t").convert(appended(3, 6)));
    const update_record record = read_update_record(record_of("测试之书.txt"));
    EXPECT_EQ(record.last_chapter_id, "8013");
    EXPECT_EQ(record.options, options);
  }
}

// A torn chapter is normally cut from the end of the book, but text the reader added after it
// makes that end no longer what the update left. The book must then be kept whole and the digest
// question asked.
TEST_F(TextUpdate, ReadersNoteAfterAKilledUpdateIsNeverCut) {
  using step = failing_files::step;
  const std::string note = "\n我的读后感：很好看。";
  const struct {
    const char* when;
    step failing;
    std::size_t skip;
    std::size_t landed;
    std::size_t whole_chapters;  // appended before the kill
    std::size_t torn;            // bytes of the next chapter that landed
    const char* answer;          // to the digest question
    const char* recorded_after;  // the record's last chapter after the second update
  } cases[] = {
      {"after a torn piece, kept as it is", step::append, 2, 7, 1, 7, "no", "8011"},
      {"after the whole first chapter, then updated", step::rename, 1, 0, 1, 0, "yes", "8013"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    const fs::path book = make_book(work, "测试之书.txt", 3, "8003");
    const std::string before = read_file(book);
    kill_update(book, c.failing, c.skip, c.landed);
    // In the first case this is chapter 8011 and 7 bytes of 8012: the three newlines, the three
    // UTF-8 bytes of 第 and the digit 5. In the second case nothing is torn.
    const std::string killed =
        before + appended(3, 3 + c.whole_chapters) +
        appended(3 + c.whole_chapters, 4 + c.whole_chapters).substr(0, c.torn);
    // Stops the test if the kill did not leave the expected bytes, since the checks below would
    // then say nothing about the note.
    ASSERT_EQ(read_file(book), killed);
    append_bytes(book, note);

    // The fixture's console still holds the killed run and earlier cases; the checks look only at
    // what is printed from here on.
    const std::size_t printed_before = console.text().size();
    console.answer("1").answer(path_string(book)).answer(c.answer);
    run_update();
    const std::string said = console.text().substr(printed_before);
    EXPECT_EQ(said.find("已删去书末不完整的章节"), std::string::npos);
    EXPECT_NE(said.find("hash校验未通过！"), std::string::npos);
    // After "yes" the append goes on at position 4 with 8012, behind the note. After "no" the book
    // stays as the reader left it, torn piece included.
    const std::string expected = std::string(c.answer) == "yes"
                                     ? killed + note + appended(3 + c.whole_chapters, 6)
                                     : killed + note;
    EXPECT_EQ(read_file(book), expected);
    // Even after "no" the record moves from 8003 to 8011, the last chapter that is whole in the
    // book, so a later update does not append 8011 a second time.
    EXPECT_EQ(read_update_record(record_of("测试之书.txt")).last_chapter_id, c.recorded_after);
    EXPECT_FALSE(fs::exists(pending_record_path(record_of("测试之书.txt"))));
  }
}

TEST(BookRefForUrl, IdIsTheDigitsAfterThePageMarkerOnAnyOrigin) {
  // The id ends at the first character that is not a digit, be it the start of a query or a
  // closing slash.
  const struct {
    const char* url;
    const char* id;
  } cases[] = {
      {"http://localhost:18711/page/7001", "7001"},
      {"http://127.0.0.1:8080/page/123?from=share", "123"},
      {"https://example.org/page/42/", "42"},
  };
  // None of the addresses above belongs to this origin, so an id found shows that the origin is
  // not compared.
  const endpoints other_site{.site_origin = "https://www.novels.example"};
  for (const auto& c : cases) EXPECT_EQ(book_ref_for_url(c.url, other_site).id, c.id) << c.url;
}

}  // namespace
}  // namespace qorel
