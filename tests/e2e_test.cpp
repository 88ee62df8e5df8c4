// End-to-end runs of the real program (qorel_testbed) in a pseudo-terminal, against the fake site:
// start-up, a whole download, Ctrl+C and the exit status. Every wait has a deadline so that a
// hanging program fails the test instead of stopping the suite.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fake_site.h"
#include "formats/update_record.h"
#include "piped_run.h"
#include "platform/files.h"
#include "qorel_epub_test_support.h"
#include "terminal_run.h"
#include "test_system.h"
#include "zip_contents.h"

namespace qorel {
namespace {

using testing::clock_type;
using testing::download_kind;
using testing::terminal_run;

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { QOREL_SKIP_ON_WINDOWS("the runs need a pseudo-terminal (forkpty)"); }

  // The testbed in a pseudo-terminal, pointed at the fake site.
  terminal_run start() const { return terminal_run(QOREL_TESTBED_PATH, options(), home_, work_); }

  std::vector<std::string> options() const { return testing::testbed_options(site); }

  // The agreement already accepted, so that the program goes straight to the menu.
  void accept_agreement() const { testing::accept_agreement(site, home_); }

  // From the menu through the questions of a whole-book download of the sample book, up to the
  // exit prompt. `last_keys` answer the save-location question.
  static void download_sample_book(terminal_run& run, std::string_view last_keys = "\n",
                                   download_kind form = download_kind::text) {
    testing::start_download(run, form, "7001", last_keys);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(run.expect("按Enter键退出（按Ctrl+C重新开始）...")) << run.output();
  }

  // A whole run of the program: the sample book downloaded into the working folder, then the end.
  void download_sample_book_and_exit(download_kind form) const {
    terminal_run run(options(), home_, work_);
    ASSERT_TRUE(run.started());
    download_sample_book(run, "\n", form);
    run.type("\n");
    ASSERT_EQ(run.exit_status(), 0) << run.output();
  }

  // From the menu into the update of the one book `book` (menu item 7, single update).
  static void start_update(terminal_run& run, const fs::path& book) {
    ASSERT_TRUE(run.expect("请输入您的选择（1~10）:（默认“1”）")) << run.output();
    run.type("7\n");
    ASSERT_TRUE(run.expect("3-> epub批量")) << run.output();
    run.type("1\n");
    ASSERT_TRUE(run.expect("请将要更新的小说拖动到窗口中")) << run.output();
    run.type(path_string(book) + "\n");
  }

  // A new run of the program updates `book` to the end: it shows `success`, and Enter at the
  // exit prompt ends it with zero. What it showed goes to `output`.
  void update_to_the_end(const fs::path& book, std::string_view success,
                         std::string& output) const {
    terminal_run run(options(), home_, work_);
    ASSERT_TRUE(run.started());
    start_update(run, book);
    ASSERT_TRUE(run.expect(success)) << run.output();
    ASSERT_TRUE(run.expect("按Enter键退出")) << run.output();
    run.type("\n");
    EXPECT_EQ(run.exit_status(), 0) << run.output();
    output = run.output();
  }

  // An update of `book` to start in a kill loop.
  static std::function<void(terminal_run&)> update_of(const fs::path& book) {
    return [book](terminal_run& run) { start_update(run, book); };
  }

  // The sample text book, downloaded, that `restore` puts back to its first chapter alone with a
  // record saying so (`first_chapter` is its text then), for updates to append the rest.
  struct cut_back_book {
    fs::path book;
    fs::path record;
    std::string first_chapter;
    std::string url;
    void restore() const {
      write_bytes(book, first_chapter);
      write_update_record(record, url, std::string("8001"), "utf-8", book);
    }
  };
  void download_book_to_cut_back(cut_back_book& text) const {
    download_sample_book_and_exit(download_kind::text);
    if (HasFatalFailure()) return;
    text.book = work_ / to_path("测试之书.txt");
    text.record = home_ / "qorel_data" / to_path("测试之书.upd");
    const std::string whole = read_file(text.book);
    const std::size_t second = whole.find("\n\n\n第2章");
    ASSERT_NE(second, std::string::npos);
    text.first_chapter = whole.substr(0, second);
    text.url = read_update_record(text.record).url;
  }

  // A new run updates the text `book` to the end without asking about it: every chapter of the
  // sample book once, the record naming the last with the book's digest, nothing left over.
  void expect_updated_to_the_end(const fs::path& book, const fs::path& record) const {
    std::string output;
    update_to_the_end(book, "测试之书 已", output);
    EXPECT_EQ(output.find("hash校验未通过"), std::string::npos) << output;
    expect_chapters_once(read_file(book), true);
    const update_record last = read_update_record(record);
    EXPECT_EQ(last.last_chapter_id, "8013");
    EXPECT_EQ(last.save_sha256, file_sha256(book));
    expect_no_temporary_files();
  }

  // The sample book's chapter headings in `text`: none twice, and with `every_one_there`, each
  // there.
  static void expect_chapters_once(const std::string& text, bool every_one_there) {
    for (int n = 1; n <= 6; ++n) {
      const std::string heading = "\n\n\n第" + std::to_string(n) + "章";
      const std::size_t first = text.find(heading);
      if (every_one_there) EXPECT_NE(first, std::string::npos) << n;
      if (first != std::string::npos)
        EXPECT_EQ(text.find(heading, first + 1), std::string::npos) << n << " twice";
    }
  }

  // What a write leaves on its way, anywhere in the working folder or the data folder: the safe
  // replace's temporary files, the EPUB writer's ".part" and libzip's "<book>.XXXXXX" beside a
  // book, pending update records, the chapter store's temporary entries.
  std::vector<std::string> temporary_files() const {
    std::vector<std::string> found;
    for (const fs::path& folder : {work_, home_ / "qorel_data"})
      for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = path_string(entry.path().filename());
        for (const std::string_view mark : {"tmp", ".part", ".pending", ".epub.", ".txt."})
          if (name.find(mark) != std::string::npos) {
            found.push_back(path_string(entry.path()));
            break;
          }
      }
    return found;
  }
  void expect_no_temporary_files() const {
    EXPECT_EQ(temporary_files(), std::vector<std::string>());
  }

  // Fault injection: at most 10 rounds and 30 s. Each round `restore`s the book as it was before
  // the work, starts a run of the program and the work in it (`start_work`: an update, a
  // download) and kills it with SIGKILL after a random delay of up to `longest_delay`, counted
  // from the moment the run shows `started` (when not empty), so that
  // a slow start on a busy machine does not move every kill ahead of the work; `after_kill` checks
  // what the kill left and tells whether the round counts as `counted`; `finish` completes the book
  // and checks it, the removal of any temporary file the kill stranded included. Prints the seed
  // and the counts.
  void kill_loop(const std::function<void(terminal_run&)>& start_work, std::string_view started,
                 std::chrono::milliseconds longest_delay, std::string_view counted,
                 const std::function<void()>& restore, const std::function<bool()>& after_kill,
                 const std::function<void()>& finish) {
    std::random_device seed_source;
    const unsigned seed = seed_source();
    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> delay(0, longest_delay.count());
    const auto loop_end = clock_type::now() + std::chrono::seconds(30);
    int kills = 0, counted_kills = 0, stranding_kills = 0;
    for (int i = 0; i < 10 && clock_type::now() < loop_end && !HasFailure(); ++i) {
      restore();
      {
        terminal_run run(options(), home_, work_);
        ASSERT_TRUE(run.started());
        start_work(run);
        if (HasFatalFailure()) return;
        if (!started.empty()) ASSERT_TRUE(run.expect(started)) << run.output();
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
      }  // SIGKILL
      ++kills;
      if (after_kill()) ++counted_kills;
      if (!temporary_files().empty()) ++stranding_kills;
      finish();
    }
    std::printf("[ kill loop ] seed %u: %d kills, %d %s, %d stranded a temporary file\n", seed,
                kills, counted_kills, std::string(counted).c_str(), stranding_kills);
  }

  testing::fake_site site;

 private:
  testing::program_folders folders_{"e2e"};

 protected:
  const fs::path& home_ = folders_.home;
  const fs::path& work_ = folders_.work;
};

TEST_F(EndToEnd, FirstStartAgreesDownloadsABookAndExitsWithZero) {
  terminal_run run = start();
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.expect("在继续使用之前，请阅读并同意以下协议：")) << run.output();
  ASSERT_TRUE(run.expect("请输入：")) << run.output();
  run.type("yes\n");
  ASSERT_TRUE(run.expect("您正在使用最新版")) << run.output();
  download_sample_book(run);
  run.type("\n");
  EXPECT_EQ(run.exit_status(), 0) << run.output();

  const std::string record = read_file(home_ / "qorel_data" / "eula.txt");
  EXPECT_NE(record.find("\nyes\neula_date: \n2024-05-01\n\n"), std::string::npos) << record;
  const std::string book = read_file(work_ / to_path("测试之书.txt"));
  EXPECT_NE(book.find("测试之书"), std::string::npos);
}

TEST_F(EndToEnd, CtrlCAtTheExitPromptShowsTheMenuAndAtTheMenuEndsTheProgram) {
  accept_agreement();
  terminal_run run = start();
  ASSERT_TRUE(run.started());
  download_sample_book(run);
  run.press_ctrl_c();
  ASSERT_TRUE(run.expect("请选择以下操作：")) << run.output();
  ASSERT_TRUE(run.expect("请输入您的选择（1~10）:（默认“1”）")) << run.output();
  run.press_ctrl_c();
  const std::optional<int> status = run.exit_status();
  ASSERT_TRUE(status.has_value()) << run.output();
  EXPECT_NE(*status, 0);
}

TEST_F(EndToEnd, EnterTypedDuringTheDownloadDoesNotAnswerTheExitPrompt) {
  accept_agreement();
  terminal_run run = start();
  ASSERT_TRUE(run.started());
  // The answer and two more Enters, still waiting when the download starts.
  download_sample_book(run, "\n\n\n");
  // Had a waiting Enter answered the prompt, the program would be gone and the menu not return.
  run.press_ctrl_c();
  ASSERT_TRUE(run.expect("请选择以下操作：")) << run.output();
  ASSERT_TRUE(run.expect("请输入您的选择（1~10）:（默认“1”）")) << run.output();
  run.end_input();
  EXPECT_EQ(run.exit_status(), 0) << run.output();
}

TEST_F(EndToEnd, EndOfInputAtTheMenuEndsWithZero) {
  accept_agreement();
  terminal_run run = start();
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.expect("请输入您的选择（1~10）:（默认“1”）")) << run.output();
  run.end_input();
  EXPECT_EQ(run.exit_status(), 0) << run.output();
}

// Ctrl+D at a prompt that waits on its own line (the exit prompt, the book prompt): the program
// ends that line, so that the shell's prompt that follows starts on a line of its own.
TEST_F(EndToEnd, EndOfInputAtAPromptEndsItsLine) {
  accept_agreement();
  terminal_run run = start();
  ASSERT_TRUE(run.started());
  download_sample_book(run);
  run.end_input();
  EXPECT_EQ(run.exit_status(), 0) << run.output();
  EXPECT_TRUE(run.output().ends_with("按Enter键退出（按Ctrl+C重新开始）...\n")) << run.output();
}

// Output into a pipe is plain text: no screen clearing, whatever the terminal type says; the
// end of input still ends the last prompt's line.
TEST_F(EndToEnd, PipedOutputHoldsNoScreenClearing) {
  accept_agreement();
  const testing::environment_override terminal_type("TERM", "xterm");
  const testing::piped_result r = testing::piped_run(QOREL_TESTBED_PATH, options(), home_, work_);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("请选择以下操作："), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with("请输入您的选择（1~10）:（默认“1”）\n")) << r.out;
}

TEST_F(EndToEnd, DecliningTheAgreementEndsWithZeroAndNoRecord) {
  terminal_run run = start();
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.expect("请输入：")) << run.output();
  run.type("no\n");
  ASSERT_TRUE(run.expect("感谢您的使用！")) << run.output();
  EXPECT_EQ(run.exit_status(), 0) << run.output();
  EXPECT_FALSE(fs::exists(home_ / "qorel_data" / "eula.txt"));
}

// Fault injection: text updates killed with SIGKILL at random moments; after every kill the next
// update finds book and record in step or settles the interrupted update, so that the finished
// book holds every chapter exactly once.
TEST_F(EndToEnd, TextUpdatesKilledAtRandomMomentsNeverDuplicateOrLoseAChapter) {
  accept_agreement();
  cut_back_book text;
  download_book_to_cut_back(text);
  if (HasFatalFailure()) return;
  auto left_mid_update = [&] {
    const std::string now = read_file(text.book);
    return now != text.first_chapter && now.find("\n\n\n第6章") == std::string::npos;
  };
  // Each of the five chapters to append takes 20 ms, so that most kills land among the appends.
  site.set_chapter_delay(std::chrono::milliseconds(20));
  kill_loop(
      update_of(text.book), "hash校验通过！", std::chrono::milliseconds(120),
      "left the book mid-update", [&] { text.restore(); }, left_mid_update,
      [&] { expect_updated_to_the_end(text.book, text.record); });
}

// Fault injection with the reader's own text: after each kill the reader adds a note at the end
// of the book, as one does after reading. The next update never cuts it, whatever the kill left
// (a torn chapter included): it asks the question of a changed book, and answered "no" leaves
// the book exactly as the reader left it.
TEST_F(EndToEnd, AReadersNoteAfterAKilledUpdateIsNeverCut) {
  accept_agreement();
  cut_back_book text;
  download_book_to_cut_back(text);
  if (HasFatalFailure()) return;
  // The book an update without a kill makes.
  text.restore();
  std::string output;
  update_to_the_end(text.book, "测试之书 已更新完成", output);
  if (HasFatalFailure()) return;
  const std::string updated = read_file(text.book);
  std::string noted;
  auto note_after_a_kill = [&] {
    const std::string left = read_file(text.book);
    append_bytes(text.book, "\n我的读后感：很好看。\n");
    noted = read_file(text.book);
    return left != text.first_chapter && left != updated;  // the kill stopped mid-update
  };
  auto declined_and_kept = [&] {
    terminal_run run(options(), home_, work_);
    ASSERT_TRUE(run.started());
    start_update(run, text.book);
    ASSERT_TRUE(run.expect("hash校验未通过！")) << run.output();
    ASSERT_TRUE(run.expect("是否继续更新？(yes/no):")) << run.output();
    run.type("no\n");
    ASSERT_TRUE(run.expect("更新已取消")) << run.output();
    ASSERT_TRUE(run.expect("按Enter键退出")) << run.output();
    run.type("\n");
    EXPECT_EQ(run.exit_status(), 0) << run.output();
    EXPECT_EQ(run.output().find("已删去"), std::string::npos) << run.output();
    EXPECT_EQ(read_file(text.book), noted);
    expect_chapters_once(noted, false);
    expect_no_temporary_files();
  };
  site.set_chapter_delay(std::chrono::milliseconds(20));
  kill_loop(
      update_of(text.book), "hash校验通过！", std::chrono::milliseconds(120),
      "left the book mid-update", [&] { text.restore(); }, note_after_a_kill, declined_and_kept);
}

// Fault injection at the step that writes a downloaded book and its record: a download over an
// older copy of the book, killed just after it reports the book saved, so that most kills land
// between the book and its record. The next update finds the two describing each other: it
// neither refuses the book nor appends a chapter it already holds.
TEST_F(EndToEnd, DownloadsKilledAtTheBookAndRecordStepLeaveAPairTheUpdateTrusts) {
  accept_agreement();
  testing::fake_book earlier = testing::sample_book();
  earlier.volumes.back().chapters.resize(1);
  site.replace_book(earlier);
  download_sample_book_and_exit(download_kind::text);
  if (HasFatalFailure()) return;
  site.replace_book(testing::sample_book());
  const fs::path book = work_ / to_path("测试之书.txt");
  const fs::path record = home_ / "qorel_data" / to_path("测试之书.upd");
  const std::string old_book = read_file(book);
  const std::string old_record = read_file(record);
  ASSERT_NE(read_update_record(record).last_chapter_id, "8013");

  auto put_back = [&] {
    write_bytes(book, old_book);
    write_bytes(record, old_record);
  };
  auto new_book_beside_old_record = [&] {
    return read_file(book) != old_book && read_update_record(record).last_chapter_id != "8013";
  };
  auto download = [](terminal_run& run) {
    testing::start_download(run, download_kind::text, "7001");
  };
  kill_loop(download, "已保存测试之书.txt", std::chrono::milliseconds(15),
            "left the new book beside the old record", put_back, new_book_beside_old_record,
            [&] { expect_updated_to_the_end(book, record); });
}

// An EPUB book that holds all six chapters of the sample book, each exactly once: a readable
// archive whose every entry is whole, six chapter pages, and each chapter once in the table of
// contents and on one page.
void expect_every_chapter_once(const fs::path& book) {
  const std::string path = path_string(book);
  const std::vector<testing::zip_entry> entries = testing::read_zip(path);
  ASSERT_FALSE(entries.empty()) << "not a readable archive";
  for (const testing::zip_entry& entry : entries) EXPECT_TRUE(entry.intact) << entry.name;
  const testing::book_view view = testing::view_book(path);
  EXPECT_EQ(testing::chapter_pages(view).size(), 6u);
  for (int n = 1; n <= 6; ++n) {
    const std::string title = "第" + std::to_string(n) + "章";
    const auto listed = std::count_if(view.toc.begin(), view.toc.end(), [&](const auto& line) {
      return line.title.starts_with(title);
    });
    EXPECT_EQ(listed, 1) << title;
    const auto pages = std::count_if(entries.begin(), entries.end(), [&](const auto& entry) {
      return entry.name.starts_with("EPUB/chapter_") && entry.data.find(title) != std::string::npos;
    });
    EXPECT_EQ(pages, 1) << title;
  }
}

// Fault injection: EPUB updates killed with SIGKILL at random moments. The book on disk is at
// every moment the old one intact or the whole new one, and the next update completes it with
// every chapter once, nothing left over.
TEST_F(EndToEnd, EpubUpdatesKilledAtRandomMomentsNeverTearDuplicateOrLoseAChapter) {
  accept_agreement();
  // The book as the site had it when it was downloaded: its last two chapters not out yet.
  testing::fake_book earlier = testing::sample_book();
  earlier.volumes.back().chapters.resize(1);
  site.replace_book(earlier);
  download_sample_book_and_exit(download_kind::epub);
  if (HasFatalFailure()) return;
  site.replace_book(testing::sample_book());
  const fs::path book = work_ / to_path("测试之书.epub");
  const std::string downloaded = read_file(book);
  ASSERT_EQ(testing::chapter_pages(testing::view_book(path_string(book))).size(), 4u);
  // The id record is inside the book, and a book saved complete keeps no chapter store: putting
  // the book back puts back all the update starts from.
  const fs::path store = home_ / "qorel_data" / "chapters" / "7001";
  ASSERT_FALSE(fs::exists(store));

  auto put_back = [&] { write_bytes(book, downloaded); };
  auto replaced = [&] {
    if (read_file(book) == downloaded) return false;
    expect_every_chapter_once(book);
    return true;
  };
  auto finish_and_check = [&] {
    std::string output;
    update_to_the_end(book, "文件已保存！更新结束！", output);
    EXPECT_EQ(output.find("发生错误"), std::string::npos) << output;
    expect_every_chapter_once(book);
    EXPECT_FALSE(fs::exists(store));
    expect_no_temporary_files();
  };
  kill_loop(update_of(book), "", std::chrono::milliseconds(900), "after the book was replaced",
            put_back, replaced, finish_and_check);
}

}  // namespace
}  // namespace qorel
