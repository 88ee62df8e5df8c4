/*
 * Builds reports through the same note and mark calls a job makes, prints them to a scripted
 * console and compares status, text and colour with tables of expected rows. One helper supplies
 * finished reports of thirty chapters; the cut-short cases build theirs by hand, because the stop
 * has to be noted before `mark_written`. The last test feeds finished reports into a batch tally.
 */
#include "report/book_report.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "scripted_console.h"

namespace qorel {
namespace {

// `skipped + reused` must not exceed 30, or the unsigned subtraction below wraps to a huge loop
// count. With 1 and 27, 2 chapters are fetched.
book_report report_with_skipped(std::size_t skipped, std::size_t reused = 0) {
  book_report report;
  report.note_directory(30);
  for (std::size_t i = 0; i < 30 - skipped - reused; ++i) report.note_fetched();
  for (std::size_t i = 0; i < reused; ++i) report.note_reused();
  for (std::size_t i = 1; i <= skipped; ++i)
    report.note_skipped({"第" + std::to_string(i) + "章", "/reader/" + std::to_string(8000 + i)});
  report.mark_written();
  return report;
}

TEST(CompletenessReport, NamesAtMostTenSkippedChaptersThenCountsThem) {
  struct row {
    std::size_t skipped;
    std::size_t reused;
    std::string expected;
  };
  std::string ten;
  for (int i = 1; i <= 10; ++i) ten += "第" + std::to_string(i) + "章\n";
  // The rows with 10 and 11 skipped sit on either side of the title limit: only the second adds
  // the closing count.
  const row rows[] = {
      {0, 0, "共 30 章：获取 30 章，跳过 0 章\n"},
      {1, 0, "共 30 章：获取 29 章，跳过 1 章\n第1章\n"},
      {10, 0, "共 30 章：获取 20 章，跳过 10 章\n" + ten},
      {11, 0, "共 30 章：获取 19 章，跳过 11 章\n" + ten + "等 11 章\n"},
      // An update that took pages from the book itself names them apart.
      {0, 27, "共 30 章：获取 3 章，沿用 27 章，跳过 0 章\n"},
      {1, 27, "共 30 章：获取 2 章，沿用 27 章，跳过 1 章\n第1章\n"},
  };
  for (const row& r : rows) {
    testing::scripted_console console;
    const book_report report = report_with_skipped(r.skipped, r.reused);
    EXPECT_EQ(report.status, r.skipped == 0 ? book_status::complete : book_status::partial);
    print_completeness(report);
    EXPECT_EQ(console.text(), r.expected) << r.skipped;
    const colour c = r.skipped == 0 ? colour::green : colour::yellow;
    // The colour is checked on `raw()`, because the expected strings compared with `text()` hold
    // no colour sequence.
    EXPECT_TRUE(console.raw().starts_with(std::string(sgr_start(c)) + "共 30 章")) << r.skipped;
  }
}

// Partial means exactly "the chapters named in `skipped` are missing": a written book that a
// failure or Ctrl+C cut short is failed with the cause, and its completeness line is yellow.
TEST(CompletenessReport, AWrittenBookIsPartialOnlyForSkippedChaptersElseFailedWhenCutShort) {
  enum class stop { none, failure, interrupt };
  struct row {
    std::size_t skipped;
    stop how;
    book_status status;
    std::optional<std::string> error;
  };
  const row rows[] = {
      {0, stop::none, book_status::complete, std::nullopt},
      {2, stop::none, book_status::partial, std::nullopt},
      {0, stop::failure, book_status::failed, "无法写入更新信息文件"},
      {2, stop::failure, book_status::failed, "无法写入更新信息文件"},
      {0, stop::interrupt, book_status::failed, "interrupted"},
      {2, stop::interrupt, book_status::failed, "interrupted"},
  };
  // Only 2 of 6 chapters are fetched in each row, yet the first row expects complete:
  // `mark_written` looks at skips and stops, not at whether the counts add up.
  for (const row& r : rows) {
    testing::scripted_console console;
    book_report report;
    report.note_directory(6);
    report.note_fetched();
    report.note_fetched();
    for (std::size_t i = 1; i <= r.skipped; ++i)
      report.note_skipped({"第" + std::to_string(i) + "章", "/reader/" + std::to_string(8000 + i)});
    if (r.how == stop::failure) report.mark_stopped("无法写入更新信息文件");
    if (r.how == stop::interrupt) report.mark_interrupted();
    report.mark_written();
    EXPECT_EQ(report.status, r.status) << r.skipped << static_cast<int>(r.how);
    EXPECT_EQ(report.error, r.error);
    print_completeness(report);
    // A failed row with nothing skipped must be yellow too, so the colour follows the status
    // rather than the skipped count.
    const colour c = r.status == book_status::complete ? colour::green : colour::yellow;
    EXPECT_TRUE(console.raw().starts_with(std::string(sgr_start(c)) + "共 6 章：获取 2 章"))
        << r.skipped << static_cast<int>(r.how);
  }
}

TEST(CompletenessReport, BatchLineCountsDoneSkippedAndFailedBooks) {
  testing::scripted_console console;
  batch_tally tally;
  // `written` has one skipped chapter and is therefore partial, which still counts as done; with
  // `unchanged` that makes 2.
  book_report written = report_with_skipped(1), unchanged, failed;
  unchanged.mark_unchanged();
  failed.mark_failed("x");
  for (const book_report* r : {&written, &unchanged, &failed}) count_in_tally(tally, *r);
  // Raised by hand, as `count_in_tally` never does it; the total is then 2 + 1 + 1 = 4.
  ++tally.skipped;
  print_batch_tally(tally);
  EXPECT_EQ(console.text(), "共 4 本：完成 2 本，跳过 1 本，失败 1 本\n");
}

}  // namespace
}  // namespace qorel
