#pragma once
// What became of one book in a download or an update: how many chapters were taken, which were
// skipped, and where the book went. The dialogue shows it as the completeness line after the
// book is saved; the command line prints it as one JSON line.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "site/book_page.h"

namespace qorel {

enum class book_status {
  complete,   // written, no chapter skipped
  partial,    // written, but chapters were skipped or the run stopped before the end
  unchanged,  // an update that found no new chapter
  failed,     // nothing written, or the book left as it was
};

struct skipped_chapter {
  std::string id;  // empty when the entry's link holds no chapter id
  std::string title;
};

struct book_report {
  std::string book_id;
  std::string title;
  fs::path file;       // the book file, or the folder of a chapter-per-file book
  std::string format;  // "text", "chapters" or "epub"
  // The directory's size for a download; the chapters after the recorded one for a text update.
  std::size_t chapters = 0;
  std::size_t fetched = 0;  // taken from the site (or from the resume store)
  std::size_t reused = 0;   // taken from the existing book in an update
  std::vector<skipped_chapter> skipped;
  std::size_t dropped_characters = 0;
  book_status status = book_status::failed;
  std::optional<std::string> error;
  bool interrupted = false;  // Ctrl+C stopped the run

  // A fetched chapter; a skipped one (its three attempts failed) with the entry it came from.
  void note_fetched() { ++fetched; }
  void note_skipped(const chapter_entry& entry);
  // The book was written: complete unless a chapter was skipped or the run stopped early.
  void mark_written();
  // Nothing was written (or the book was left as it was), for `reason`.
  void mark_failed(std::string reason);
};

// The report of a book whose page could not be read: nothing written.
book_report failed_page_report(const std::string& url, std::string format);

// The completeness line "共 {N} 章：获取 {M} 章，跳过 {K} 章" (green when nothing was skipped,
// yellow otherwise, that is when chapters were skipped or the run stopped early; reused chapters
// count as taken), then the skipped titles, at most ten, and
// "等 {K} 章" after them when there are more.
void print_completeness(const book_report& report);

// The line after the last book of a batch: how many books were done, skipped and failed.
struct batch_tally {
  std::size_t done = 0;
  std::size_t skipped = 0;
  std::size_t failed = 0;
};
// A book of a batch: done when written or unchanged, else failed.
void count_in_tally(batch_tally& tally, const book_report& report);
void print_batch_tally(const batch_tally& tally);

}  // namespace qorel
