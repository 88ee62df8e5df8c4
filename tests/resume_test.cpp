// Resuming downloads through the real program (qorel_testbed) against the fake site: a download
// stopped by Ctrl+C or killed with SIGKILL continues with the chapters it already fetched, from
// the chapter store in the data folder, and saves the same book as a download in one run.
// The kill loop is skipped on Windows by its suite's name (SigkillResume).

// POSIX only: the pseudo-terminal comes from forkpty.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <regex>
#include <set>
#include <thread>
#include <utility>

#include "fake_site.h"
#include "shell_test_support.h"
#include "store/chapter_store.h"
#include "terminal_run.h"
#include "zip_contents.h"

namespace qorel {
namespace {

using namespace std::chrono_literals;
using testing::terminal_run;

using testing::download_kind;
using testing::start_download;

constexpr std::string_view exit_prompt = "按Enter键退出（按Ctrl+C重新开始）...";

// A home and a working folder for runs of the program, removed afterwards.
struct user_folders : testing::program_folders {
  user_folders() : program_folders("resume") {}

  fs::path store(const std::string& book_id) const {
    return home / "qorel_data" / "chapters" / book_id;
  }
};

// The names and contents of a zip archive's entries, in order, the package document's time of
// modification blanked: what two downloads of one book may differ in.
std::vector<std::pair<std::string, std::string>> epub_entries(const fs::path& path) {
  static const std::regex modified(R"(<meta property="dcterms:modified">[^<]*</meta>)");
  std::vector<std::pair<std::string, std::string>> entries;
  for (const testing::zip_entry& entry : testing::read_zip(path_string(path)))
    entries.emplace_back(entry.name, std::regex_replace(entry.data, modified, "<modified/>"));
  return entries;
}

// The update record without its first line, the time of the download, and its last, the path of
// the book, which lies in another folder for each run.
std::string record_without_time(const fs::path& record) {
  const std::string text = read_file(record);
  return text.substr(text.find('\n') + 1, text.rfind('\n') - text.find('\n'));
}

// Chapter ids with an entry in the store folder `store`.
std::set<std::string> stored_chapters(const fs::path& store) {
  std::set<std::string> ids;
  std::error_code error;
  for (const fs::directory_entry& file : fs::directory_iterator(store, error)) {
    const std::string name = path_string(file.path().filename());
    if (name.ends_with(".chapter")) ids.insert(name.substr(0, name.size() - 8));
  }
  return ids;
}

std::map<std::string, int> request_counts(const testing::fake_site& site,
                                          const testing::fake_book& book) {
  std::map<std::string, int> counts;
  for (const testing::fake_chapter* chapter : book.all_chapters())
    counts[chapter->id] = site.chapter_requests(chapter->id);
  return counts;
}

class ResumeEndToEnd : public ::testing::Test {
 protected:
  // A whole download in `folders`, to the end.
  void download_whole(const user_folders& folders, download_kind kind, const std::string& book_id,
                      const std::vector<std::string>& extra = {}) {
    std::vector<std::string> arguments = testing::testbed_options(site);
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    testing::accept_agreement(site, folders.home);
    terminal_run run(arguments, folders.home, folders.work);
    ASSERT_TRUE(run.started());
    start_download(run, kind, book_id);
    ASSERT_TRUE(run.expect(exit_prompt)) << run.output();
    EXPECT_EQ(run.output().find("发生异常"), std::string::npos) << run.output();
    run.type("\n");
    EXPECT_EQ(run.exit_status(), 0) << run.output();
  }

  // A download of the sample book stopped with Ctrl+C once its second chapter has arrived, then
  // the same download again to the end. Each chapter the first run stored is not requested by the
  // second; the store is gone once the book is saved.
  void interrupt_and_resume(const user_folders& folders, download_kind kind) {
    const testing::fake_book book = testing::sample_book();
    testing::accept_agreement(site, folders.home);
    {
      terminal_run run(testing::testbed_options(site), folders.home, folders.work);
      ASSERT_TRUE(run.started());
      start_download(run, kind, book.id);
      ASSERT_TRUE(run.expect("已获取 第2章 路上")) << run.output();
      run.press_ctrl_c();
      ASSERT_TRUE(run.expect("发生异常: ")) << run.output();
      ASSERT_TRUE(run.expect(exit_prompt)) << run.output();
      run.type("\n");
      EXPECT_EQ(run.exit_status(), 0) << run.output();
    }
    const std::set<std::string> stored = stored_chapters(folders.store(book.id));
    EXPECT_TRUE(stored.count("8001") && stored.count("8002")) << "stored: " << stored.size();
    EXPECT_LT(stored.size(), 6u) << "the interrupt came too late to test a resume";
    const std::map<std::string, int> before = request_counts(site, book);

    download_whole(folders, kind, book.id);
    for (const auto& [id, count] : request_counts(site, book))
      EXPECT_EQ(count - before.at(id), stored.count(id) ? 0 : 1) << "chapter " << id;
    EXPECT_FALSE(fs::exists(folders.store(book.id)));
  }

  testing::fake_site site;
};

TEST_F(ResumeEndToEnd, AnInterruptedEpubDownloadFetchesOnlyTheMissingChaptersAndSavesTheSameBook) {
  const user_folders resumed;
  interrupt_and_resume(resumed, download_kind::epub);
  const user_folders single;
  download_whole(single, download_kind::epub, "7001");

  const auto expected = epub_entries(single.work / to_path("测试之书.epub"));
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(epub_entries(resumed.work / to_path("测试之书.epub")), expected);
}

TEST_F(ResumeEndToEnd, AnInterruptedTextDownloadFetchesOnlyTheMissingChaptersAndSavesTheSameBook) {
  const user_folders resumed;
  interrupt_and_resume(resumed, download_kind::text);
  const user_folders single;
  download_whole(single, download_kind::text, "7001");

  EXPECT_EQ(read_file(resumed.work / to_path("测试之书.txt")),
            read_file(single.work / to_path("测试之书.txt")));
  EXPECT_EQ(record_without_time(resumed.home / "qorel_data" / to_path("测试之书.upd")),
            record_without_time(single.home / "qorel_data" / to_path("测试之书.upd")));
}

// Downloads killed with SIGKILL at random moments, the EPUB and the text form by turns; every
// few kills a run goes to the end. A killed run leaves only whole entries (and perhaps a
// temporary file); the run after it completes the book exactly as one uninterrupted download
// and leaves no temporary file in the store. Bounded in kills and in time.
TEST(SigkillResume, EveryDownloadKilledAtRandomIsCompletedByTheNextRun) {
  constexpr int most_kills = 36;
  constexpr int least_kills = 8;
  constexpr auto time_bound = 40s;
  constexpr int kills_per_completion = 6;
  const std::vector<std::string> no_pauses = {"--pause-scale", "0"};

  testing::fake_site site;
  const testing::fake_book book = testing::generated_book("7100", 300, 500001);
  site.add_book(book);
  const std::string title = book.title;

  const auto reference_path = [&](const user_folders& f, download_kind kind) {
    return f.work / to_path(title + (kind == download_kind::epub ? ".epub" : ".txt"));
  };
  const user_folders reference;
  std::map<download_kind, std::string> expected_text;
  std::map<download_kind, std::vector<std::pair<std::string, std::string>>> expected_epub;
  for (download_kind kind : {download_kind::text, download_kind::epub}) {
    std::vector<std::string> arguments = testing::testbed_options(site);
    arguments.insert(arguments.end(), no_pauses.begin(), no_pauses.end());
    testing::accept_agreement(site, reference.home);
    terminal_run run(arguments, reference.home, reference.work);
    start_download(run, kind, book.id);
    ASSERT_TRUE(run.expect(exit_prompt)) << run.output();
    run.type("\n");
    ASSERT_EQ(run.exit_status(), 0) << run.output();
  }
  expected_text[download_kind::text] = read_file(reference_path(reference, download_kind::text));
  expected_epub[download_kind::epub] = epub_entries(reference_path(reference, download_kind::epub));
  ASSERT_FALSE(expected_epub[download_kind::epub].empty());

  const user_folders folders;
  testing::accept_agreement(site, folders.home);
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> moment_ms(0, 600);
  int kills = 0, finished_before_kill = 0, completions = 0, temporaries_after_kill = 0;
  int entries_after_kill = 0;
  const auto started = std::chrono::steady_clock::now();
  for (int round = 0; kills < most_kills; ++round) {
    if (kills >= least_kills && std::chrono::steady_clock::now() - started > time_bound) break;
    const download_kind kind = round % 2 ? download_kind::epub : download_kind::text;
    const bool to_the_end = (round + 1) % (kills_per_completion + 1) == 0;
    std::vector<std::string> arguments = testing::testbed_options(site);
    arguments.insert(arguments.end(), no_pauses.begin(), no_pauses.end());
    terminal_run run(arguments, folders.home, folders.work);
    ASSERT_TRUE(run.started());
    start_download(run, kind, book.id);

    if (!to_the_end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(moment_ms(random)));
      run.drain();
      if (run.output().find(exit_prompt) != std::string::npos) ++finished_before_kill;
      run.kill_now();
      ++kills;
      // Only whole entries, and perhaps the temporary file of the entry being written.
      std::error_code error;
      for (const fs::directory_entry& file :
           fs::directory_iterator(folders.store(book.id), error)) {
        const std::string name = path_string(file.path().filename());
        if (is_entry_temporary(name)) {
          ++temporaries_after_kill;
          continue;
        }
        ASSERT_TRUE(name.ends_with(".chapter")) << name;
        ++entries_after_kill;
        EXPECT_TRUE(chapter_store(folders.store(book.id).parent_path(), book.id, 0)
                        .find(name.substr(0, name.size() - 8)))
            << "a damaged entry after kill " << kills << ": " << name;
      }
      continue;
    }

    ASSERT_TRUE(run.expect(exit_prompt)) << run.output();
    run.type("\n");
    ASSERT_EQ(run.exit_status(), 0) << run.output();
    ++completions;
    if (kind == download_kind::text) {
      EXPECT_EQ(read_file(reference_path(folders, kind)), expected_text[kind]) << "round " << round;
    } else {
      EXPECT_EQ(epub_entries(reference_path(folders, kind)), expected_epub[kind])
          << "round " << round;
    }
    // Saved complete: the book's store, temporaries included, is gone.
    EXPECT_FALSE(fs::exists(folders.store(book.id))) << "round " << round;
  }
  EXPECT_GE(kills, least_kills);
  EXPECT_GE(completions, 1);
  std::cout << "[ kill loop ] " << kills << " kills (" << finished_before_kill
            << " after the download had ended), " << completions << " completing runs, "
            << entries_after_kill << " whole entries and " << temporaries_after_kill
            << " temporary files found after kills\n";
}

}  // namespace
}  // namespace qorel

#endif  // _WIN32
