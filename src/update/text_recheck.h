#pragma once
// Revised chapters in a text update: the last chapters the book holds are fetched again, and
// when the site has changed the text of any, the book is rewritten from the first changed one
// on, everything before it byte for byte as it was, and its record follows.

#include <cstddef>
#include <string>
#include <string_view>

#include "modes/chapter_loop.h"
#include "modes/download_request.h"
#include "report/book_report.h"
#include "site/book_page.h"

namespace qorel {

// The chapter loop of a text book's update, for the new chapters and the rechecked ones alike:
// the update's bar and pause, the book page's headers, the request's site and options, and
// `taken_line` before each taken chapter's title. The caller adds its sink.
chapter_loop_job text_update_loop(const download_request& request, const book_page& page,
                                  std::string_view taken_line);

struct text_recheck_job {
  fs::path book_path;
  fs::path record_path;
  std::string record_url;       // the address as the record holds it
  std::string last_chapter_id;  // what the record names: the book's last chapter
  recorded_options record_options;
  std::size_t count = 0;  // chapters to fetch again
};

enum class recheck_outcome {
  unchanged,   // nothing revised (or nothing to fetch again): the book is as it was
  rewritten,   // revised chapters replaced, record rewritten
  left_alone,  // the chapters could not be found in the book: it is as it was, a line says so
  stopped,     // the fetching stopped (Ctrl+C, a failure): the book is as it was
};

// Fetches again the `job.count` entries of `page` before `held_end` (the entries after the
// recorded last chapter are the new ones) with `request`'s encoding, headers and options,
// through `store`, and rewrites the book at `job.book_path`, which must be as the program left
// it (its record's digest). Prints "已修订: {chapter_title}" for each chapter whose text
// changed and counts it in `report`. Throws `file_error` when the book or its record cannot be
// read or written; a pending record beside the record keeps the two in step.
recheck_outcome recheck_text_chapters(const download_request& request, const book_page& page,
                                      std::size_t held_end, const text_recheck_job& job,
                                      book_store_run& store, book_report& report);

}  // namespace qorel
