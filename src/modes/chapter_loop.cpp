#include "modes/chapter_loop.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/failure_cause.h"
#include "platform/interrupt.h"
#include "platform/progress.h"
#include "site/text_helpers.h"

namespace qorel {

book_store_run::book_store_run(const fs::path& store_folder, std::string_view book_id)
    : store_(open_chapter_store(store_folder, book_id)) {}

fetch_plan book_store_run::plan(double pause_seconds, const endpoints& site) {
  return fetch_plan{pause_seconds, store_ ? &*store_ : nullptr, site};
}

void book_store_run::finish(const book_report& report) {
  // An update that found nothing new leaves a book as complete as one it completed.
  const bool complete =
      report.status == book_status::complete || report.status == book_status::unchanged;
  if (store_ && complete) store_->finish();
}

namespace {

std::optional<taken_chapter> reuse_or_fetch(const loop_place& place, const chapter_loop_job& job,
                                            const fetch_plan& plan) {
  if (job.reuse) {
    if (std::optional<chapter_result> reused = job.reuse(place))
      return taken_chapter{std::move(*reused), true};
  }
  std::optional<chapter_result> fetched;
  try {
    fetched = job.fetch ? job.fetch(place, plan)
                        : get_api(place.entry, job.headers, job.form, plan, job.fetch_hooks);
  } catch (const malformed_entry& failure) {
    // One entry whose link holds no chapter id costs that chapter, not the rest of the book.
    skip_malformed_entry(rename(place.entry.link_text), failure, plan);
  }
  if (!fetched) return std::nullopt;
  return taken_chapter{std::move(*fetched), false};
}

// The chapter of one entry as the sink takes it: the book's options applied, in this one place
// for every mode and update. A reused page is the book's own and has them already (converting
// text twice is not always the same as once); its title comes from the converted directory.
std::optional<taken_chapter> take_one(const loop_place& place, const chapter_loop_job& job,
                                      const fetch_plan& plan) {
  std::optional<taken_chapter> taken = reuse_or_fetch(place, job, plan);
  if (taken && !taken->reused) apply_book_options(job.options, taken->chapter, job.form);
  return taken;
}

void walk(std::span<const chapter_section> sections, const chapter_loop_job& job,
          const fetch_plan& plan, book_report& report) {
  std::size_t run_position = 0;
  int volume = 0;
  for (const chapter_section& section : sections) {
    ++volume;
    if (section.heading) print(*section.heading);
    progress_bar bar(job.progress_label, section.entries.size());
    int position = 0;
    for (const chapter_entry& entry : section.entries) {
      // `position` restarts with the section while `run_position` goes on, and skipped entries use
      // up both: after a section of two, the next entry is volume 2, position 1, run position 2.
      const loop_place place{entry, volume, ++position, run_position++};
      std::optional<taken_chapter> taken = take_one(place, job, plan);
      if (!taken) {
        report.note_skipped(entry);
        bar.advance();
        continue;
      }
      if (job.bar_before_taken_line) bar.advance();
      // The sink runs before the counting, so a chapter it throws on is neither counted nor
      // announced.
      job.take(place, *taken);
      if (taken->reused)
        report.note_reused();
      else
        report.note_fetched();
      print(std::string(job.taken_line) + taken->chapter.chapter_title);
      if (!job.bar_before_taken_line) bar.advance();
    }
    // Not reached when the section is stopped by an exception, but called for a section without
    // entries.
    if (job.end_section) job.end_section(section, volume);
  }
}

}  // namespace

loop_outcome run_chapter_loop(std::span<const chapter_section> sections,
                              const chapter_loop_job& job, book_store_run& store,
                              book_report& report) {
  // One pacing for the whole run: the work between two chapters is part of the pause.
  request_pacing pacing;
  fetch_plan plan = store.plan(job.pause_seconds, job.site);
  plan.pacing = &pacing;
  try {
    walk(sections, job, plan, report);
    return {};
  } catch (const user_interrupt&) {
    report.mark_interrupted();
    return {loop_end::interrupted, std::current_exception()};
  } catch (const std::exception& failure) {
    report.mark_stopped(failure_cause(failure));
    return {loop_end::failed, std::current_exception()};
  }
}

std::vector<chapter_section> entries_from(const std::vector<chapter_entry>& chapters,
                                          std::size_t start) {
  std::span<const chapter_entry> all(chapters);
  // The section is a view into `chapters`, which must outlive it. `subspan` may not start past the
  // end, hence the empty view for a `start` that is too large.
  return {chapter_section{std::nullopt, start < all.size() ? all.subspan(start) : all.last(0)}};
}

void print_loop_stop(const book_report& report) {
  // An interrupted report carries an error text too, so it is blanked here to print no cause for
  // Ctrl+C.
  const std::string cause = report.interrupted ? "" : report.error.value_or("");
  print_red("发生异常: \n" + cause);
}

}  // namespace qorel
