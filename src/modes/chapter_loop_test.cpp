#include "modes/chapter_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fake_site.h"
#include "platform/interrupt.h"
#include "platform/time_http.h"
#include "scratch_folder.h"
#include "scripted_console.h"

namespace qorel {
namespace {

// A directory of `count` entries "/reader/{9000 + n}" titled "第{n}章".
std::vector<chapter_entry> directory(int count) {
  std::vector<chapter_entry> entries;
  for (int n = 1; n <= count; ++n)
    entries.push_back({"第" + std::to_string(n) + "章", "/reader/" + std::to_string(9000 + n)});
  return entries;
}

chapter_result chapter_of(const chapter_entry& entry) {
  // "/reader/" is eight characters long, so "/reader/9001" gives the chapter id "9001".
  return {entry.link_text, "text of " + entry.link_text, entry.href.substr(8)};
}

// The job of a loop whose fetch is scripted by entry title: "skip" gives nothing, "fail" throws,
// "stop" is Ctrl+C, "no_id" finds no chapter id in the link; everything else is fetched. The
// reuse gives the chapters of "reuse" and finds no chapter id for those of "reuse_no_id". Taken
// chapters are listed in `taken`.
struct scripted_job {
  std::vector<std::string> skip, fail, stop, no_id, reuse, reuse_no_id;
  std::vector<std::string> taken;
  chapter_loop_job job;

  scripted_job() {
    job.progress_label = "下载进度";
    job.fetch = [this](const loop_place& place,
                       const fetch_plan&) -> std::optional<chapter_result> {
      const std::string& title = place.entry.link_text;
      if (listed(skip, title)) return std::nullopt;
      if (listed(fail, title)) throw std::runtime_error("坏了");
      if (listed(stop, title)) throw user_interrupt();
      if (listed(no_id, title)) throw malformed_entry("章节链接中没有章节id: " + title);
      return chapter_of(place.entry);
    };
    job.reuse = [this](const loop_place& place) -> std::optional<chapter_result> {
      if (listed(reuse_no_id, place.entry.link_text))
        throw malformed_entry("章节链接中没有章节号: " + place.entry.link_text);
      if (!listed(reuse, place.entry.link_text)) return std::nullopt;
      return chapter_of(place.entry);
    };
    job.take = [this](const loop_place& place, const taken_chapter& chapter) {
      taken.push_back(std::to_string(place.volume) + "/" + std::to_string(place.position) + " " +
                      chapter.chapter.chapter_title + (chapter.reused ? " reused" : ""));
    };
  }
  static bool listed(const std::vector<std::string>& list, const std::string& title) {
    return std::find(list.begin(), list.end(), title) != list.end();
  }
};

TEST(ChapterLoop, CountsFetchedReusedAndSkippedChaptersAcrossSections) {
  testing::scripted_console console;
  const std::vector<chapter_entry> entries = directory(5);
  const std::vector<chapter_section> sections = {
      {"第一卷", std::span(entries).first(2)},
      {std::nullopt, std::span(entries).subspan(2)},
  };
  scripted_job script;
  script.skip = {"第2章"};
  script.reuse = {"第4章"};
  // The empty folder means that nothing is kept or found, so these tests leave no files behind.
  book_store_run no_store({}, "7001");
  book_report report;
  const loop_outcome outcome = run_chapter_loop(sections, script.job, no_store, report);

  EXPECT_TRUE(outcome.completed());
  // 第2章 is missing because a skipped entry does not reach the sink, and 第3章 is 2/1 because
  // positions restart with the second section.
  EXPECT_EQ(script.taken,
            (std::vector<std::string>{"1/1 第1章", "2/1 第3章", "2/2 第4章 reused", "2/3 第5章"}));
  EXPECT_EQ(report.fetched, 3u);
  EXPECT_EQ(report.reused, 1u);
  ASSERT_EQ(report.skipped.size(), 1u);
  EXPECT_EQ(report.skipped[0].id, "9002");
  EXPECT_FALSE(report.error);
  // The skipped chapter has no line, the reused one has the same line as a fetched one, and the
  // second section prints no heading.
  EXPECT_EQ(console.text(), "第一卷\n已获取 第1章\n已获取 第3章\n已获取 第4章\n已获取 第5章\n");
}

// An entry whose link holds no chapter id, found by the fetch, is one skipped chapter like one
// whose attempts failed; the rest of the book is taken.
TEST(ChapterLoop, AnEntryWithoutChapterIdIsSkippedAndTheLoopGoesOn) {
  testing::scripted_console console;
  testing::scratch_folder folder("loop-no-id");
  std::vector<chapter_entry> entries = directory(4);
  entries[1].href = "/chapter/x";
  scripted_job script;
  script.no_id = {"第2章", "第3章"};
  book_store_run store(folder.path(), "7001");
  store.plan(0, {}).store->keep("9001", "<article>x</article>");
  book_report report;
  const loop_outcome outcome =
      run_chapter_loop(entries_from(entries, 0), script.job, store, report);

  EXPECT_TRUE(outcome.completed());
  EXPECT_FALSE(report.error);
  EXPECT_EQ(script.taken, (std::vector<std::string>{"1/1 第1章", "1/4 第4章"}));
  ASSERT_EQ(report.skipped.size(), 2u);
  EXPECT_EQ(report.skipped[0].id, "");
  EXPECT_EQ(report.skipped[0].title, "第2章");
  EXPECT_EQ(report.skipped[1].id, "9003");
  EXPECT_EQ(
      console.text(),
      "已获取 第1章\n发生异常: 章节链接中没有章节id: 第2章\n无法获取章节内容: 第2章，跳过。\n"
      "发生异常: 章节链接中没有章节id: 第3章\n无法获取章节内容: 第3章，跳过。\n已获取 第4章\n");
  // The store keeps the chapters for the run that fetches the rest.
  report.mark_written();
  store.finish(report);
  EXPECT_TRUE(fs::exists(folder.path() / "7001"));
}

// The reuse that cannot read an entry's link ends the loop: skipping the entry would drop the
// page its caller holds for it.
TEST(ChapterLoop, AnEntryWithoutChapterIdForTheReuseStopsTheLoop) {
  testing::scripted_console console;
  const std::vector<chapter_entry> entries = directory(3);
  scripted_job script;
  script.reuse_no_id = {"第2章"};
  book_store_run no_store({}, "7001");
  book_report report;
  const loop_outcome outcome =
      run_chapter_loop(entries_from(entries, 0), script.job, no_store, report);
  EXPECT_EQ(outcome.end, loop_end::failed);
  EXPECT_EQ(report.error, "章节链接中没有章节号: 第2章");
  EXPECT_TRUE(report.skipped.empty());
  EXPECT_EQ(script.taken, std::vector<std::string>{"1/1 第1章"});
}

TEST(ChapterLoop, AStopIsNotedInTheReportAndHandedToTheCaller) {
  struct stop_case {
    const char* name;
    std::vector<std::string> fail, stop;
    loop_end end;
    const char* error;
  };
  // Both cases stop at 第3章 of four, so two chapters are counted as fetched and the fourth is not
  // tried.
  const stop_case cases[] = {
      {"a failure", {"第3章"}, {}, loop_end::failed, "坏了"},
      {"Ctrl+C", {}, {"第3章"}, loop_end::interrupted, "interrupted"},
  };
  for (const stop_case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::scripted_console console;
    const std::vector<chapter_entry> entries = directory(4);
    scripted_job script;
    script.fail = c.fail;
    script.stop = c.stop;
    book_store_run no_store({}, "7001");
    book_report report;
    const loop_outcome outcome =
        run_chapter_loop(entries_from(entries, 0), script.job, no_store, report);
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(report.fetched, 2u);
    // Ctrl+C leaves an error text as well, which is why the `interrupted` flag is checked
    // separately.
    EXPECT_EQ(report.error, c.error);
    EXPECT_EQ(report.interrupted, c.end == loop_end::interrupted);
    // The caller whose rule is to pass the stop on gets the very failure back.
    if (c.end == loop_end::failed)
      EXPECT_THROW(std::rethrow_exception(outcome.stop), std::runtime_error);
    else
      EXPECT_THROW(std::rethrow_exception(outcome.stop), user_interrupt);
  }
}

TEST(ChapterLoop, TheStoreGoesOnlyWhenTheReportEndsComplete) {
  testing::scratch_folder folder("loop-store");
  for (const bool complete : {false, true}) {
    SCOPED_TRACE(complete ? "complete" : "partial");
    book_store_run store(folder.path(), "7001");
    store.plan(0, {}).store->keep("9001", "<article>x</article>");
    ASSERT_TRUE(fs::exists(folder.path() / "7001"));
    book_report report;
    if (!complete) report.note_skipped({"第2章", "/reader/9002"});
    report.mark_written();
    store.finish(report);
    EXPECT_EQ(fs::exists(folder.path() / "7001"), !complete);
  }
}

// The loop's own fetch against the site, every pause and request seen from the doorway: a pause
// counts from the reply before it, so the work done on a chapter in between (here a sink that
// takes 20 ms) is part of the next pause instead of adding to it, and yet the site never hears a
// request sooner than a whole pause after the reply before it. Only lower bounds are checked,
// which the sink's sleep and the steady clock guarantee on any machine.
using ChapterLoopPacing = testing::site_test;

TEST_F(ChapterLoopPacing, APauseCountsFromTheReplyBeforeItAndTheSiteWaitsAWholePause) {
  using clock = std::chrono::steady_clock;
  struct recording_doorway : time_http_doorway {
    time_http_doorway_scope scope{*this};
    std::vector<double> pauses;
    std::vector<clock::time_point> request_starts, reply_ends;
    http_reply get(const std::string& url, const http_options& options) override {
      request_starts.push_back(clock::now());
      http_reply reply = scope.previous().get(url, options);
      reply_ends.push_back(clock::now());
      return reply;
    }
    void pause(double seconds) override {
      pauses.push_back(seconds);
      time_http_doorway::pause(seconds);  // the real wait
    }
  };
  constexpr double pause_seconds = 0.05;
  constexpr auto sink_work = std::chrono::milliseconds(20);
  site.add_book(testing::generated_book("7001", 4, 9001));
  const std::vector<chapter_entry> entries = directory(4);
  chapter_loop_job job;
  job.progress_label = "下载进度";
  job.pause_seconds = pause_seconds;
  job.site = site_endpoints;
  job.take = [&](const loop_place&, const taken_chapter&) {
    std::this_thread::sleep_for(sink_work);
  };
  book_store_run no_store({}, "7001");
  book_report report;
  recording_doorway doorway;
  ASSERT_TRUE(run_chapter_loop(entries_from(entries, 0), job, no_store, report).completed());
  ASSERT_EQ(report.fetched, 4u);

  ASSERT_EQ(doorway.pauses.size(), 4u);
  EXPECT_EQ(doorway.pauses[0], pause_seconds);  // nothing before the first request to count
  const double sink_seconds = std::chrono::duration<double>(sink_work).count();
  for (std::size_t k = 1; k < doorway.pauses.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_LE(doorway.pauses[k], pause_seconds - sink_seconds);
    // Up to a microsecond for the rounding of the clock's fractions.
    const std::chrono::duration<double> quiet =
        doorway.request_starts[k] - doorway.reply_ends[k - 1];
    EXPECT_GE(quiet.count(), pause_seconds - 1e-6);
  }
}

}  // namespace
}  // namespace qorel
