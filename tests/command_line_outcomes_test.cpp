// What the real program (qorel_testbed) says of a job whose trouble is on the reader's disk: the
// status agrees with the JSON line, every failed job has its line, and the program's own small
// files are read with a bound. Command lines as a scheduled task runs them; the dialogue's batch
// in a pseudo-terminal.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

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

// Where the program can drop its rights to read what its owner may not: a process with them
// (root in a container) reads a folder of mode 000 anyway.
constexpr const char* setpriv = "/usr/bin/setpriv";

class CommandLineOutcome : public testing::testbed_fixture {
 protected:
  CommandLineOutcome() : testbed_fixture("outcome") {}

  void SetUp() override {
    QOREL_SKIP_ON_WINDOWS("the runs need fork, POSIX pipes and a pseudo-terminal");
    testing::accept_agreement(site, home_);
  }

  // The testbed pointed at the site, without pauses, with `command`; with `without_file_rights`,
  // started through setpriv without the rights to read and search any folder.
  testing::piped_result run(const std::vector<std::string>& command,
                            bool without_file_rights = false) const {
    if (!without_file_rights) return run_testbed(command);
    std::vector<std::string> arguments = testing::unpaused_testbed_options(site);
    arguments.insert(arguments.end(), command.begin(), command.end());
    arguments.insert(arguments.begin(),
                     {"--bounding-set=-dac_override,-dac_read_search",
                      "--inh-caps=-dac_override,-dac_read_search", QOREL_TESTBED_PATH});
    testing::piped_result result = testing::piped_run(setpriv, arguments, home_, work_);
    EXPECT_TRUE(result.started);
    return result;
  }

  void download_sample_book() const { ASSERT_EQ(run({"download", "7001"}).status, 0); }
};

// The book is on disk whole, but the record that lets it be updated could not be written: not
// partial (no chapter is missing) but failed, with the cause, and the book is kept.
TEST_F(CommandLineOutcome, ABookWhoseRecordCannotBeWrittenFailsWithTheCauseAndIsKept) {
  fs::create_directories(in_data("测试之书.upd"));
  const testing::piped_result r = run({"download", "7001"});
  const json line = failed_line(r);
  EXPECT_EQ(line["file"], absolute(in_work("测试之书.txt")));
  EXPECT_EQ(line["fetched"], 6);
  EXPECT_EQ(line["skipped"], json::array());
  ASSERT_TRUE(line["error"].is_string()) << r.out;
  EXPECT_NE(line["error"].get<std::string>().find(path_string(in_data("测试之书.upd"))),
            std::string::npos)
      << r.out;
  EXPECT_NE(read_file(in_work("测试之书.txt")).find("第6章 启程"), std::string::npos);
}

// A folder where the program keeps one of its files: the job fails with a line that names it.
TEST_F(CommandLineOutcome, AFolderInPlaceOfADataFileFailsTheJobWithALineNamingIt) {
  download_sample_book();
  if (HasFatalFailure()) return;
  struct row {
    std::string file;
    std::vector<std::string> command;
  };
  const row rows[] = {
      {"测试之书.upd", {"update", "测试之书.txt"}},
      {"config.json", {"download", "7001"}},
      {"eula.txt", {"download", "7001"}},
      {"eula.txt", {"update", "测试之书.txt"}},
  };
  const std::string book = read_file(in_work("测试之书.txt"));
  for (const row& r : rows) {
    const fs::path data_file = in_data(r.file);
    const fs::path aside = in_data(r.file + ".aside");
    std::error_code ignored;
    fs::rename(data_file, aside, ignored);
    fs::create_directories(data_file);
    const testing::piped_result result = run(r.command);
    const json line = failed_line(result);
    const std::string expected =
        "无法读取文件：" + path_string(data_file) + "（这是一个文件夹，不是文件）";
    ASSERT_TRUE(line["error"].is_string()) << r.file << result.out;
    EXPECT_NE(line["error"].get<std::string>().find(expected), std::string::npos)
        << r.file << result.out;
    EXPECT_NE(result.err.find(expected), std::string::npos) << r.file << result.err;
    fs::remove(data_file);
    fs::rename(aside, data_file, ignored);
  }
  EXPECT_EQ(read_file(in_work("测试之书.txt")), book);
}

// Files far beyond anything the program writes are refused unread, named in the message; a
// config.json of that size is a broken one: ignored with a warning, the book saved where no
// remembered folder would put it.
TEST_F(CommandLineOutcome, DataFilesBeyondTheBoundAreRefusedNamingTheFile) {
  download_sample_book();
  if (HasFatalFailure()) return;
  struct row {
    std::string file;
    std::vector<std::string> command;
    int status;
  };
  const row rows[] = {
      {"测试之书.upd", {"update", "测试之书.txt"}, 1},
      {"eula.txt", {"download", "7001"}, 1},
      {"config.json", {"download", "7001"}, 0},
  };
  for (const row& r : rows) {
    const fs::path data_file = in_data(r.file);
    const std::string kept = fs::exists(data_file) ? read_file(data_file) : "";
    write_bytes(data_file, kept);
    // Sparse: a gigabyte costs the disk nothing, and the program must not read it.
    fs::resize_file(data_file, 1024ull * 1024 * 1024);
    const testing::piped_result result = run(r.command);
    EXPECT_EQ(result.status, r.status) << r.file << result.err;
    const std::vector<json> lines = json_lines(result.out);
    ASSERT_EQ(lines.size(), 1u) << r.file << result.out;
    EXPECT_EQ(lines[0]["status"], r.status == 0 ? "complete" : "failed") << r.file;
    EXPECT_NE(
        result.err.find("无法读取文件：" + path_string(data_file) + "（文件过大，超过 4 MiB）"),
        std::string::npos)
        << r.file << result.err;
    if (kept.empty())
      fs::remove(data_file);
    else
      write_bytes(data_file, kept);
  }
}

TEST_F(CommandLineOutcome, AFolderThatCannotBeListedFailsWithItsLineAndAnEmptyOneSaysSo) {
  fs::create_directories(in_work("空书库"));
  fs::create_directories(in_work("笔记"));
  write_bytes(in_work("笔记/notes"), "读书笔记\n");
  for (const char* folder : {"空书库", "笔记"}) {
    const testing::piped_result r = run({"update", folder});
    EXPECT_EQ(r.status, 0) << folder << r.err;
    EXPECT_EQ(r.out, "") << folder;
    EXPECT_TRUE(r.err.ends_with("没有可更新的文件\n")) << folder << r.err;
  }

  const fs::path locked = in_work("上锁的书库");
  fs::create_directories(locked);
  write_bytes(locked / "a.txt", "x");
  fs::permissions(locked, fs::perms::none);
  struct unlock {
    fs::path path;
    ~unlock() { fs::permissions(path, fs::perms::owner_all); }
  } restore{locked};
  std::error_code error;
  fs::directory_iterator listed(locked, error);
  const bool privileged = !error;
  if (privileged && !fs::exists(setpriv)) GTEST_SKIP() << "this process reads any folder";
  const testing::piped_result r = run({"update", "上锁的书库"}, privileged);
  const json line = failed_line(r);
  EXPECT_EQ(line["file"], absolute(locked));
  EXPECT_EQ(line["error"], "无法读取文件夹：上锁的书库（没有读取权限）");
  EXPECT_NE(r.err.find("无法读取文件夹：上锁的书库（没有读取权限）"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("没有可更新的文件"), std::string::npos) << r.err;
}

// "UTF-8 with BOM", as Windows Notepad saves the list, and a bad line of many characters repeated
// cut short.
TEST_F(CommandLineOutcome, TheDialoguesBatchReadsAListWithAByteOrderMarkAndCutsALongBadLine) {
  struct row {
    std::string list;
    std::string seen;
  };
  const row rows[] = {
      {"\xEF\xBB\xBF"
       "7001\r\n",
       "共 1 本：完成 1 本，跳过 0 本，失败 0 本"},
      {"7001\n" + std::string(5000, 'x') + "\n",
       "无法识别的内容：第2行\n内容：" + std::string(200, 'x') + "…\n"},
  };
  for (const row& r : rows) {
    write_bytes(in_work("urls.txt"), r.list);
    testing::terminal_run program(testing::unpaused_testbed_options(site), home_, work_);
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(program.expect("请输入您的选择（1~10）:（默认“1”）")) << program.output();
    program.type("2\n");
    ASSERT_TRUE(program.expect("完成后请按Enter键继续:")) << program.output();
    program.type("\n");
    ASSERT_TRUE(program.expect("3-> 搜索编码")) << program.output();
    program.type("\n");
    ASSERT_TRUE(program.expect("是否自行选择保存路径(yes/no)(默认:no):")) << program.output();
    program.type("\n");
    EXPECT_TRUE(program.expect(r.seen)) << program.output();
    program.kill_now();
  }
  EXPECT_TRUE(fs::exists(in_work("output/测试之书.txt")));
}

}  // namespace
}  // namespace qorel
