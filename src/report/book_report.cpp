/*
 * Turns the notes a job leaves on a `book_report` into a final status, then renders the report as
 * coloured console lines or as one JSON line. Skips, a stop reason and an interrupt have to be
 * noted before `mark_written`, which derives the status from them once and is not run again by
 * later notes. The printing functions only read the report, and a batch reduces each report to one
 * count in its tally.
 */
#include "report/book_report.h"

#include <nlohmann/json.hpp>

#include "platform/console.h"
#include "site/book_reference.h"

namespace qorel {
namespace {

constexpr std::size_t titles_shown = 10;

}  // namespace

std::string_view status_name(book_status status) {
  switch (status) {
    case book_status::complete:
      return "complete";
    case book_status::partial:
      return "partial";
    case book_status::unchanged:
      return "unchanged";
    case book_status::failed:
      break;
  }
  // `failed` leaves the switch to end here, so a value outside the enumerators also reads as
  // "failed".
  return "failed";
}

void book_report::note_skipped(const chapter_entry& entry) {
  // An entry without a chapter id is still recorded, with an empty id, so the skipped count stays
  // right.
  skipped.push_back({chapter_id_from_href(entry.href).value_or(""), entry.link_text});
}

void book_report::note_numbering(const book_page& page) {
  missing_numbers = missing_chapter_numbers(page.chapters, page.volume_starts);
}

void book_report::mark_interrupted() {
  interrupted = true;
  error = "interrupted";
}

// Leaves `status` untouched; a second reason would replace the first.
void book_report::mark_stopped(std::string reason) { error = std::move(reason); }

void book_report::mark_written() {
  // A book cut short by a failure or Ctrl+C stays on disk, but its job did not do what was
  // asked, and which chapters it lacks no list names: failed, with the cause.
  if (error || interrupted)
    status = book_status::failed;
  else
    status = skipped.empty() ? book_status::complete : book_status::partial;
}

void book_report::mark_failed(std::string reason) {
  status = book_status::failed;
  error = std::move(reason);
}

void book_report::mark_foreign(std::string reason) {
  mark_failed(std::move(reason));
  foreign = true;
}

// Keeps `error` as it is, so a cause noted earlier by `mark_stopped` or `mark_interrupted`
// survives.
void book_report::mark_failed() { status = book_status::failed; }

void book_report::mark_unchanged() { status = book_status::unchanged; }

book_report new_report(std::string book_id, book_format format) {
  book_report report;
  report.book_id = std::move(book_id);
  report.format = format;
  return report;
}

book_report failed_page_report(std::string book_id, book_format format) {
  book_report report = new_report(std::move(book_id), format);
  report.mark_failed("无法读取小说页面");
  return report;
}

void print_completeness(const book_report& report) {
  const std::size_t count = report.skipped.size();
  // The counts need not add up to the total: a run stopped after 2 of 6 chapters shows 6, 2 and 0
  // skipped.
  std::string line = "共 " + std::to_string(report.chapters) + " 章：获取 " +
                     std::to_string(report.fetched) + " 章，";
  if (report.reused != 0) line += "沿用 " + std::to_string(report.reused) + " 章，";
  line += "跳过 " + std::to_string(count) + " 章";
  if (report.status == book_status::complete) {
    print_green(line);
  } else {
    print_yellow(line);
    for (std::size_t i = 0; i < count && i < titles_shown; ++i) print(report.skipped[i].title);
    // Gives the full count, not the remainder: with 11 skipped, ten titles are followed by "等 11
    // 章".
    if (count > titles_shown) print("等 " + std::to_string(count) + " 章");
  }
  if (!report.missing_numbers.empty()) print_yellow(missing_numbers_line(report.missing_numbers));
}

std::string report_json_line(const book_report& report, const fs::path& absolute_file) {
  using json = nlohmann::ordered_json;
  // `ordered_json` keeps the keys in the order they are assigned below.
  json line;
  line["book"] = report.book_id;
  line["title"] = report.title;
  // `report.file` decides between null and a path; `absolute_file` is only the text written when
  // there is one.
  line["file"] = report.file.empty() ? json() : json(path_string(absolute_file));
  line["format"] = format_name(report.format);
  line["chapters"] = report.chapters;
  line["fetched"] = report.fetched;
  line["reused"] = report.reused;
  line["skipped"] = json::array();
  for (const skipped_chapter& chapter : report.skipped)
    line["skipped"].push_back({{"id", chapter.id}, {"title", chapter.title}});
  line["dropped_characters"] = report.dropped_characters;
  line["status"] = status_name(report.status);
  line["error"] = report.error ? json(*report.error) : json();
  line["revised"] = report.revised;
  line["missing_numbers"] = json::array();
  for (const chapter_number& number : report.missing_numbers)
    line["missing_numbers"].push_back(number.value);
  // Text from the site that is not UTF-8 must not stop the line from being written.
  return line.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A partial book counts as done. `tally.skipped` is left to the caller, since a skipped book has
// no status of its own.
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
