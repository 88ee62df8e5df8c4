// Two runs of the real program (qorel_testbed) on one book at the same time, as a scheduled
// update beside the reader's own: they take turns, so no chapter lands twice and both say what
// became of the book. The site withholds the first book page until the second run has started
// (it asks for the page too, or says it is waiting for the book), so the runs overlap on every
// machine, however busy.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_site.h"
#include "formats/update_record.h"
#include "piped_run.h"
#include "platform/files.h"
#include "terminal_run.h"
#include "test_system.h"

namespace qorel {
namespace {

using nlohmann::json;

constexpr std::string_view waiting_line = "正在被另一个程序使用，等待其完成";
constexpr std::string_view busy_line = "正在被另一个程序使用，请稍后再试";

// Holds the first book page back until a second run shows itself; later pages pass.
class overlap_gate {
 public:
  void on_page() {
    std::unique_lock lock(mutex_);
    ++pages_;
    changed_.notify_all();
    // Generous: it only ends a test whose second run never starts.
    changed_.wait_for(lock, std::chrono::seconds(20), [&] { return pages_ >= 2 || waiting_; });
  }
  // A run printed `so_far` on standard error.
  void saw(const std::string& so_far) {
    if (so_far.find(waiting_line) == std::string::npos) return;
    const std::lock_guard lock(mutex_);
    waiting_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int pages_ = 0;
  bool waiting_ = false;
};

class TwoRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::accept_agreement(site, folders_.home);
    site.add_book(testing::generated_book(book_id, 3, 50001));
  }

  testing::piped_result run(const std::vector<std::string>& command,
                            const std::function<bool(const std::string&)>& watch = {}) {
    std::vector<std::string> arguments = testing::testbed_options(site);
    arguments.insert(arguments.end(), command.begin(), command.end());
    return testing::piped_run(QOREL_TESTBED_PATH, arguments, folders_.home, folders_.work, watch);
  }

  // Both commands started together, the first book page withheld until both run.
  std::vector<testing::piped_result> run_together(const std::vector<std::string>& first,
                                                  const std::vector<std::string>& second) {
    overlap_gate gate;
    site.set_page_gate([&] { gate.on_page(); });
    const auto watch = [&](const std::string& err) {
      gate.saw(err);
      return false;
    };
    std::vector<testing::piped_result> results(2);
    std::thread other([&] { results[1] = run(second, watch); });
    results[0] = run(first, watch);
    other.join();
    site.set_page_gate({});
    return results;
  }

  // The book's site directory grows to `count` chapters.
  void publish(int count) { site.replace_book(testing::generated_book(book_id, count, 50001)); }

  fs::path book() const { return folders_.work / to_path("生成之书9301.txt"); }
  fs::path record() const { return folders_.home / "qorel_data" / to_path("生成之书9301.upd"); }

  // The digest the book's record holds.
  std::string recorded_digest() const {
    return read_update_record(record()).save_sha256.value_or("");
  }

  static json only_line(const testing::piped_result& r) {
    const std::vector<json> lines = testing::json_lines(r.out);
    return lines.empty() ? json() : lines.front();
  }

  // Each of chapters 1 to `count` once in the book, in order, and nothing after the last.
  void expect_each_chapter_once(int count, const std::string& context) const {
    const std::string text = read_file(book());
    std::size_t after = 0;
    for (int i = 1; i <= count; ++i) {
      const std::string heading = "\n\n\n第" + std::to_string(i) + "章 无题\n";
      const std::size_t at = text.find(heading);
      ASSERT_NE(at, std::string::npos) << context << ": chapter " << i << " missing";
      EXPECT_GE(at, after) << context << ": chapter " << i << " out of order";
      EXPECT_EQ(text.find(heading, at + 1), std::string::npos)
          << context << ": chapter " << i << " twice";
      after = at;
    }
    EXPECT_EQ(text.find("\n\n\n第" + std::to_string(count + 1) + "章 无题\n"), std::string::npos)
        << context;
  }

  // One run wrote the new chapters; the other found nothing left to add, or gave up on the
  // book that the first one held.
  static void expect_one_wrote(const std::vector<testing::piped_result>& results,
                               const std::string& writer_status, const std::string& context) {
    int wrote = 0;
    for (const testing::piped_result& r : results) {
      ASSERT_TRUE(r.started);
      const json line = only_line(r);
      ASSERT_TRUE(line.is_object()) << context << "\n" << r.err;
      const std::string status = line["status"];
      if (status == writer_status) {
        ++wrote;
        EXPECT_EQ(r.status, 0) << context << "\n" << r.err;
      } else if (status == "unchanged") {
        EXPECT_EQ(r.status, 0) << context << "\n" << r.err;
      } else {
        EXPECT_EQ(status, "failed") << context << "\n" << r.err;
        EXPECT_EQ(r.status, 1) << context;
        EXPECT_NE(r.err.find(busy_line), std::string::npos) << context << "\n" << r.err;
        EXPECT_NE(line["error"].get<std::string>().find(busy_line), std::string::npos);
      }
      // No message names a temporary file.
      EXPECT_EQ(r.err.find("qorel-tmp"), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find(".pending"), std::string::npos) << r.err;
    }
    EXPECT_EQ(wrote, 1) << context << "\n" << results[0].err << "\n---\n" << results[1].err;
  }

  static constexpr const char* book_id = "9301";
  testing::fake_site site;

 private:
  testing::program_folders folders_{"two-runs"};
};

TEST_F(TwoRuns, TwoUpdatesAtOnceNeverAppendAChapterTwice) {
  ASSERT_EQ(run({"download", book_id}).status, 0);
  int chapters = 3;
  for (int round = 1; round <= 20; ++round) {
    chapters += 1 + round % 2;  // one or two new chapters each time
    publish(chapters);
    const std::string context = "round " + std::to_string(round);
    const std::vector<testing::piped_result> results =
        run_together({"update", path_string(book())}, {"update", path_string(book())});
    expect_one_wrote(results, "complete", context);
    expect_each_chapter_once(chapters, context);
    // The record describes the book as it is, so the next round's update is not refused.
    EXPECT_EQ(recorded_digest(), file_sha256(book())) << context;
    if (::testing::Test::HasFailure()) break;
  }
}

TEST_F(TwoRuns, ADownloadBesideAnUpdateLeavesOneWholeBookAndItsRecord) {
  ASSERT_EQ(run({"download", book_id}).status, 0);
  int chapters = 3;
  for (int round = 1; round <= 4; ++round) {
    publish(++chapters);
    const std::string context = "round " + std::to_string(round);
    const std::vector<testing::piped_result> results = run_together(
        {"update", path_string(book())}, {"download", book_id, "--output", path_string(book())});
    ASSERT_TRUE(results[0].started && results[1].started);
    const json update = only_line(results[0]);
    const json download = only_line(results[1]);
    // Whichever came first, the book ends with every chapter once.
    const bool update_wrote = update["status"] == "complete";
    const bool download_wrote = download["status"] == "complete";
    EXPECT_TRUE(update_wrote || download_wrote) << results[0].err << "\n---\n" << results[1].err;
    for (const json& line : {update, download}) {
      const std::string status = line["status"];
      EXPECT_TRUE(status == "complete" || status == "unchanged" ||
                  (status == "failed" &&
                   line["error"].get<std::string>().find(busy_line) != std::string::npos))
          << context << ": " << line.dump();
    }
    expect_each_chapter_once(chapters, context);
    EXPECT_EQ(recorded_digest(), file_sha256(book())) << context;
    if (::testing::Test::HasFailure()) break;
  }
}

// A run killed just before renaming the new book over the old one leaves a whole copy beside
// it; the next job on the book, an update, removes it.
TEST_F(TwoRuns, AnUpdateRemovesTheCopyAKilledRunLeftBesideTheBook) {
  ASSERT_EQ(run({"download", book_id}).status, 0);
  const fs::path stray = fs::path(book()).concat(".qorel-tmp-00c0ffee00c0ffee");
  write_bytes(stray, read_file(book()) + "\n\n\n第4章 无题\n半本");
  publish(4);
  const testing::piped_result r = run({"update", path_string(book())});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(stray));
  expect_each_chapter_once(4, "after the update");
}

// Ctrl+C while the second of two new chapters is withheld: the log of the command line says
// that only part of the update came, never that it is done.
TEST_F(TwoRuns, AnUpdateStoppedPartWayIsNotCalledDone) {
  QOREL_SKIP_ON_WINDOWS("a piped run gets no Ctrl+C there");
  ASSERT_EQ(run({"download", book_id}).status, 0);
  publish(5);
  site.script_chapter("50005", {testing::api_fault::stall});
  const testing::piped_result r = run(
      {"--timeout-scale", "0", "update", path_string(book())},
      [](const std::string& err) { return err.find("已增加: 第4章 无题") != std::string::npos; });
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_NE(r.err.find("更新已被中断"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("已更新完成"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("《生成之书9301》只更新了一部分"), std::string::npos) << r.err;
  expect_each_chapter_once(4, "after Ctrl+C");
  EXPECT_EQ(recorded_digest(), file_sha256(book()));
}

}  // namespace
}  // namespace qorel
