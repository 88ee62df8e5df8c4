// Copies of one title in a reader's library, through the real program (qorel_testbed): each copy
// downloaded into its own folder, in its own encoding, keeps its own update record, and each is
// updated in its own encoding from the command line and in the dialogue.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "encoding/encode.h"
#include "fake_site.h"
#include "formats/record_copies.h"
#include "formats/update_record.h"
#include "piped_run.h"
#include "platform/files.h"
#include "terminal_run.h"
#include "test_system.h"
#include "testbed_fixture.h"

namespace qorel {
namespace {

using nlohmann::json;

constexpr const char* new_chapter_text = "他回来了。";

class RecordPerCopy : public testing::testbed_fixture {
 protected:
  RecordPerCopy() : testbed_fixture("copies") {}

  void SetUp() override {
    QOREL_SKIP_ON_WINDOWS("the runs need fork, POSIX pipes and a pseudo-terminal");
    testing::accept_agreement(site, home_);
    fs::create_directories(work_ / to_path("甲"));
    fs::create_directories(work_ / to_path("乙"));
  }

  // The command line, without pauses before chapter requests; its one JSON line.
  json run(const std::vector<std::string>& command, int expected_status = 0) {
    const testing::piped_result r = run_testbed(command);
    EXPECT_EQ(r.status, expected_status) << r.err;
    last_err = r.err;
    const std::vector<json> found = testing::json_lines(r.out);
    EXPECT_EQ(found.size(), 1u) << r.out;
    return found.empty() ? json() : found.front();
  }

  // The sample book into the folder `folder` of the working folder, in `encoding`.
  void download_into(const std::string& folder, const std::string& encoding) {
    const json line = run({"download", "7001", "--output", folder, "--encoding", encoding});
    EXPECT_EQ(line["status"], "complete") << last_err;
  }

  // The site lists a seventh chapter.
  void publish_a_chapter() {
    testing::fake_book grown = testing::sample_book();
    grown.volumes[1].chapters.push_back({"8014", "第7章 归来", "<p>他回来了。</p>", {}, {}});
    site.replace_book(grown);
  }

  fs::path book_in(const std::string& folder) const {
    return work_ / to_path(folder) / to_path("测试之书.txt");
  }
  fs::path first_record() const { return home_ / "qorel_data" / to_path("测试之书.upd"); }

  // Whether `book` ends in the new chapter written in `encoding` (and not in any other form).
  static void expect_new_chapter_in(const fs::path& book, const std::string& encoding) {
    const std::string bytes = read_file(book);
    EXPECT_TRUE(bytes.ends_with(encode_text(new_chapter_text, encoding))) << path_string(book);
    const std::string other = encoding == "utf-8" ? "gb18030" : "utf-8";
    EXPECT_EQ(bytes.find(encode_text(new_chapter_text, other)), std::string::npos)
        << path_string(book);
  }

  // From the menu into the single update of `book` (menu item 7).
  static void start_single_update(testing::terminal_run& dialogue, const fs::path& book) {
    ASSERT_TRUE(dialogue.expect("请输入您的选择（1~10）:（默认“1”）")) << dialogue.output();
    dialogue.type("7\n");
    ASSERT_TRUE(dialogue.expect("3-> epub批量")) << dialogue.output();
    dialogue.type("1\n");
    ASSERT_TRUE(dialogue.expect("请将要更新的小说拖动到窗口中")) << dialogue.output();
    dialogue.type(path_string(book) + "\n");
  }

  // The dialogue's single update of `book` up to the exit prompt; what it showed.
  std::string update_in_the_dialogue(const fs::path& book) {
    testing::terminal_run dialogue(testing::testbed_options(site), home_, work_);
    EXPECT_TRUE(dialogue.started());
    start_single_update(dialogue, book);
    EXPECT_TRUE(dialogue.expect("按Enter键退出")) << dialogue.output();
    dialogue.type("\n");
    EXPECT_EQ(dialogue.exit_status(), 0) << dialogue.output();
    return dialogue.output();
  }

  std::string last_err;
};

TEST_F(RecordPerCopy, TwoCopiesInTwoEncodingsAreEachUpdatedFromTheCommandLineInTheirOwn) {
  download_into("甲", "utf-8");
  download_into("乙", "gb18030");
  // The first copy keeps the record named after the title; the second has one of its own.
  EXPECT_TRUE(record_names_book(read_update_record(first_record()), book_in("甲")));
  const fs::path second_record = copy_record_path(first_record(), book_in("乙"));
  ASSERT_TRUE(fs::exists(second_record));
  EXPECT_EQ(read_update_record(second_record).encoding, "gb18030");

  publish_a_chapter();
  for (const auto& [folder, encoding] :
       {std::pair<std::string, std::string>{"甲", "utf-8"}, {"乙", "gb18030"}}) {
    const json line = run({"update", folder + "/测试之书.txt"});
    EXPECT_EQ(line["status"], "complete") << folder << last_err;
    EXPECT_EQ(line["fetched"], 1) << folder;
    EXPECT_NE(last_err.find("hash校验通过！"), std::string::npos) << folder << last_err;
    EXPECT_EQ(last_err.find("已被修改"), std::string::npos) << folder << last_err;
    expect_new_chapter_in(book_in(folder), encoding);
  }
  // Both records name their books and match them: the next morning's update finds both current.
  for (const std::string folder : {"甲", "乙"}) {
    const json line = run({"update", folder});
    EXPECT_EQ(line["status"], "unchanged") << folder << last_err;
  }
  // A download again into the same folder keeps that copy's record.
  download_into("乙", "gb18030");
  EXPECT_TRUE(record_names_book(read_update_record(second_record), book_in("乙")));
  EXPECT_TRUE(record_names_book(read_update_record(first_record()), book_in("甲")));
}

// Where an earlier version's dialogue found the other copy's record, asked about a "modified"
// book and on "yes" appended gb18030 into the utf-8 book.
TEST_F(RecordPerCopy, TheDialoguesSingleUpdateOfTheFirstCopyAppendsInItsOwnEncoding) {
  download_into("甲", "utf-8");
  download_into("乙", "gb18030");
  publish_a_chapter();

  const std::string shown = update_in_the_dialogue(book_in("甲"));
  EXPECT_NE(shown.find("正在尝试更新: 测试之书\nhash校验通过！\n上次更新时间"), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("测试之书 已更新完成。"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("是否继续更新"), std::string::npos) << shown;
  expect_new_chapter_in(book_in("甲"), "utf-8");
  // The second copy is still its record's book.
  EXPECT_EQ(read_update_record(copy_record_path(first_record(), book_in("乙"))).save_sha256,
            file_sha256(book_in("乙")));
}

// An earlier version left the title's one record describing the gb18030 copy: the utf-8 copy's
// update says so instead of offering to append in the other encoding.
TEST_F(RecordPerCopy, ARecordInAnotherEncodingThanTheBookIsNeverAppliedToIt) {
  download_into("甲", "utf-8");
  download_into("乙", "gb18030");
  const update_record second = read_update_record(copy_record_path(first_record(), book_in("乙")));
  write_text(first_record(), second.last_update_time + "\n" + second.url + "\n" +
                                 second.last_chapter_id + "\ngb18030\n" + *second.save_sha256);
  fs::remove(copy_record_path(first_record(), book_in("乙")));
  publish_a_chapter();
  const std::string before = read_file(book_in("甲"));
  const std::string record_before = read_file(first_record());

  const std::string shown = update_in_the_dialogue(book_in("甲"));
  EXPECT_NE(shown.find("hash校验未通过！\n《测试之书》是 utf-8 编码的，而更新信息文件记录的编码是 "
                       "gb18030"),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("是否继续更新"), std::string::npos) << shown;
  EXPECT_EQ(read_file(book_in("甲")), before);
  EXPECT_EQ(read_file(first_record()), record_before);

  const json line = run({"update", "甲/测试之书.txt"}, 1);
  EXPECT_EQ(line["status"], "failed");
  EXPECT_EQ(last_err.find("已被修改"), std::string::npos) << last_err;
  EXPECT_EQ(read_file(book_in("甲")), before);
  // The gb18030 copy, whose record it is, is updated with it.
  EXPECT_EQ(run({"update", "乙/测试之书.txt"})["status"], "complete") << last_err;
  expect_new_chapter_in(book_in("乙"), "gb18030");
}

// The library changes under the records: the first copy deleted, a copy put into the update
// folder, a book renamed.
TEST_F(RecordPerCopy, CopiesMovedCopiedRenamedOrDeletedEachFindTheirRecord) {
  download_into("甲", "utf-8");
  download_into("乙", "gb18030");
  publish_a_chapter();

  // The first copy deleted: the second is updated with its own record.
  fs::remove(book_in("甲"));
  EXPECT_EQ(run({"update", "乙"})["status"], "complete") << last_err;
  expect_new_chapter_in(book_in("乙"), "gb18030");

  // The second copy copied into the update folder: the copy is updated with a record of its own,
  // and the book it came from still has its record.
  testing::fake_book eighth = testing::sample_book();
  eighth.volumes[1].chapters.push_back({"8014", "第7章 归来", "<p>他回来了。</p>", {}, {}});
  eighth.volumes[1].chapters.push_back({"8015", "第8章 再会", "<p>又见面了。</p>", {}, {}});
  site.replace_book(eighth);
  fs::create_directories(work_ / to_path("更新"));
  fs::copy_file(book_in("乙"), book_in("更新"));
  EXPECT_EQ(run({"update", "更新"})["status"], "complete") << last_err;
  EXPECT_TRUE(read_file(book_in("更新")).ends_with(encode_text("又见面了。", "gb18030")));
  EXPECT_EQ(run({"update", "乙"})["status"], "complete") << last_err;
  EXPECT_EQ(read_file(book_in("乙")), read_file(book_in("更新")));

  // A book renamed by the reader: its record is found by its digest and follows the new name.
  fs::rename(book_in("乙"), work_ / to_path("乙/我的书.txt"));
  EXPECT_EQ(run({"update", "乙/我的书.txt"})["status"], "unchanged") << last_err;
  EXPECT_TRUE(record_names_book(read_update_record(home_ / "qorel_data" / to_path("我的书.upd")),
                                work_ / to_path("乙/我的书.txt")));
}

}  // namespace
}  // namespace qorel
