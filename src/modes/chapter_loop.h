#pragma once
// The one chapter loop of every download mode and both updates. It walks the directory's
// entries under a progress bar, takes each chapter from the book's chapter store or from the
// site (pausing before each request), counts what was fetched, reused and skipped in the book's
// report, and records what stopped it. The caller gives only how a chapter is fetched (when it
// differs from the usual one), where a taken chapter goes (its sink), and decides afterwards, by
// its own rule, what a stopped loop leaves behind.

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "modes/book_options.h"
#include "report/book_report.h"
#include "site/book_page.h"
#include "site/chapter_fetch.h"
#include "store/chapter_store.h"

namespace qorel {

// The pause before each chapter request (a chapter from the store costs none).
inline constexpr double chapter_pause_seconds = 0.25;      // downloads and the EPUB update
inline constexpr double batch_chapter_pause_seconds = 1;   // the batch download
inline constexpr double update_chapter_pause_seconds = 0;  // the text update
inline constexpr double pause_between_batch_books = 1;

// The chapter store of one book for one job: opened by book id in `store_folder` (an empty
// folder keeps and finds nothing), and finished only once the book's report is complete.
class book_store_run {
 public:
  book_store_run(const fs::path& store_folder, std::string_view book_id);
  book_store_run(const book_store_run&) = delete;
  book_store_run& operator=(const book_store_run&) = delete;

  // What a fetch adds: this pause before a request, the store, and `site` to ask.
  fetch_plan plan(double pause_seconds, const endpoints& site);
  // The book's job has ended: its store goes when `report` is complete or unchanged (an update
  // that found the book up to date), and stays for a resume otherwise.
  void finish(const book_report& report);
  // Whether the chapters taken are kept for a later run.
  bool keeps_chapters() const { return store_.has_value(); }

 private:
  std::optional<chapter_store> store_;
};

// A run of entries under one progress bar: the whole run of a text book, or one volume of an
// EPUB book, whose title is printed above its bar.
struct chapter_section {
  std::optional<std::string> heading;
  std::span<const chapter_entry> entries;
};

// Where an entry stands: its section (volume) and its position there, both counted from 1, and
// its position in the whole run, counted from 0.
struct loop_place {
  const chapter_entry& entry;
  int volume = 1;
  int position = 1;
  std::size_t run_position = 0;
};

// A chapter the loop hands to the sink.
struct taken_chapter {
  chapter_result chapter;
  bool reused = false;  // taken from the book being updated, not fetched
};

struct chapter_loop_job {
  std::string progress_label;  // "下载进度", "更新进度"
  double pause_seconds = chapter_pause_seconds;
  // The fetch: `get_api` with the book page's headers, in this form, with the caller's hooks.
  request_headers headers;
  book_form form = book_form::text;
  // Whose content API the chapters come from.
  endpoints site;
  chapter_hooks fetch_hooks;
  // Optional, instead of `get_api` (a scripted fetch): the chapter of one entry through `plan`;
  // nothing when it was skipped. Throws what ends the loop (`malformed_entry` only skips the
  // entry).
  std::function<std::optional<chapter_result>(const loop_place&, const fetch_plan&)> fetch;
  // Optional: the chapter taken from elsewhere before any request (the EPUB update's old book).
  // Throws what ends the loop, `malformed_entry` included.
  std::function<std::optional<chapter_result>(const loop_place&)> reuse;
  // Applied to every fetched chapter before `take` (a reused page has them already).
  book_options options;
  // Takes the chapter into the book. What it throws ends the loop.
  std::function<void(const loop_place&, const taken_chapter&)> take;
  // Printed after each taken chapter, followed by its title.
  std::string_view taken_line = "已获取 ";
  // The EPUB books count a chapter on the bar before they name it; the text books after.
  bool bar_before_taken_line = false;
  // Optional: a section has ended (an EPUB volume is closed with it).
  std::function<void(const chapter_section&, int volume)> end_section;
};

enum class loop_end { completed, interrupted, failed };

struct loop_outcome {
  loop_end end = loop_end::completed;
  // What stopped the loop (Ctrl+C too), for the caller whose rule is to pass it on.
  std::exception_ptr stop;

  bool completed() const { return end == loop_end::completed; }
};

// Walks `sections` with `job`. Counts every chapter in `report` as fetched, reused or skipped,
// and notes there what stopped the loop: Ctrl+C, or any failure of a fetch, of the reuse or of
// the sink. An entry whose link holds no chapter id (`malformed_entry` from the fetch) stops
// nothing: it is a skipped chapter like one whose attempts all failed. From the reuse it stops
// the loop, whose caller would otherwise lose the page it holds for that entry. The loop prints
// nothing of a stop itself; see `print_loop_stop`.
loop_outcome run_chapter_loop(std::span<const chapter_section> sections,
                              const chapter_loop_job& job, book_store_run& store,
                              book_report& report);

// The one section of a text book's run: the directory's entries from `start` on.
std::vector<chapter_section> entries_from(const std::vector<chapter_entry>& chapters,
                                          std::size_t start);

// "发生异常: " and, on the next line, what stopped the loop (nothing for Ctrl+C), in red.
void print_loop_stop(const book_report& report);

}  // namespace qorel
