/*
 * Keeps the account of one book and prints it, and sums up a batch. Chapters are noted as a run
 * proceeds, then one of the mark methods settles the status, on which both the colour of the
 * completeness line and the batch count depend.
 */
#include "modes/book_report.h"

#include "platform/console.h"
#include "site/book_reference.h"

namespace qorel {
namespace {
constexpr std::size_t titles_shown = 10;
}

void book_report::note_skipped(const chapter_entry& entry) {
  skipped.push_back({chapter_id_from_href(entry.href).value_or(""), entry.link_text});
}

void book_report::mark_written() {
  // The status is worked out once, from what is recorded so far, so skipped chapters, errors and
  // an interruption must be noted before this call.
  status = skipped.empty() && !error && !interrupted ? book_status::complete : book_status::partial;
}

void book_report::mark_failed(std::string reason) {
  status = book_status::failed;
  error = std::move(reason);
}

book_report failed_page_report(const std::string& url, std::string format) {
  book_report report;
  report.book_id = book_id_from_url(url);
  report.format = std::move(format);
  report.mark_failed("无法读取小说页面");
  return report;
}

void print_completeness(const book_report& report) {
  const std::size_t count = report.skipped.size();
  // Reused chapters count as obtained: 3 fetched, 1 reused and 1 skipped print as 4 and 1.
  const std::string line = "共 " + std::to_string(report.chapters) + " 章：获取 " +
                           std::to_string(report.fetched + report.reused) + " 章，跳过 " +
                           std::to_string(count) + " 章";
  if (report.status == book_status::complete) {
    print_green(line);
    return;
  }
  print_yellow(line);
  for (std::size_t i = 0; i < count && i < titles_shown; ++i) print(report.skipped[i].title);
  // This gives the full number of skipped chapters, not the remainder: with 12 skipped, ten titles
  // are followed by 12.
  if (count > titles_shown) print("等 " + std::to_string(count) + " 章");
}

// A partial book counts as done, since it was written.
void count_in_tally(batch_tally& tally, const book_report& report) {
  if (report.status == book_status::failed)
    ++tally.failed;
  else
    ++tally.done;
}

void print_batch_tally(const batch_tally& tally) {
  print("共 " + std::to_string(tally.done + tally.skipped + tally.failed) + " 本：完成 " +
        std::to_string(tally.done) + " 本，跳过 " + std::to_string(tally.skipped) + " 本，失败 " +
        std::to_string(tally.failed) + " 本");
}

}  // namespace qorel
