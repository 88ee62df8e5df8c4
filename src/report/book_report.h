#pragma once
// What became of one book in a download or an update: how many chapters the book has, how many
// were taken and how, which were skipped, and where the book went. The dialogue shows it as the
// completeness line after the book is saved; the command line prints it as one JSON line. Both
// come from the same report, so they always agree.
//
// A report changes only through its own functions: the counts as the chapter loop takes each
// chapter, the status once the job knows what became of the book.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "report/chapter_numbers.h"
#include "site/book_page.h"

namespace qorel {

// A kind of book the program writes, known by its name: the command line's and the JSON line's
// ("text", "chapters", "epub"). A mode that writes a new kind names it in its row of the table of
// modes (modes/mode_table.h). `unknown` is a path that names none of them (an update asked for a
// file that is neither a text nor an EPUB book).
struct book_format {
  std::string_view name;

  static const book_format unknown;
  static const book_format text;
  static const book_format chapters;
  static const book_format epub;

  friend bool operator==(book_format, book_format) = default;
};
inline constexpr book_format book_format::unknown{""};
inline constexpr book_format book_format::text{"text"};
inline constexpr book_format book_format::chapters{"chapters"};
inline constexpr book_format book_format::epub{"epub"};

// The format's name ("" for unknown).
constexpr std::string_view format_name(book_format format) { return format.name; }

enum class book_status {
  complete,   // written, no chapter skipped
  partial,    // written, every chapter taken but those named in `skipped`
  unchanged,  // an update that found no new chapter
  // Nothing written, or the book left as it was; or written but cut short by the failure or
  // the Ctrl+C that `error` names (its record not written, say): the book is kept.
  failed,
};

// "complete", "partial", "unchanged", "failed".
std::string_view status_name(book_status status);

struct skipped_chapter {
  std::string id;  // empty when the entry's link holds no chapter id
  std::string title;
};

struct book_report {
  std::string book_id;
  std::string title;
  fs::path file;  // the book file, or the folder of a chapter-per-file book
  book_format format = book_format::unknown;
  // The book's chapters after the job: the size of the site's directory.
  std::size_t chapters = 0;
  std::size_t fetched = 0;  // taken from the site (or from the chapter store)
  std::size_t reused = 0;   // taken from the existing book in an update
  std::size_t revised = 0;  // chapters the book held whose text the site has changed since
  std::vector<skipped_chapter> skipped;
  std::size_t dropped_characters = 0;
  // The chapter numbers the site's directory skips (chapter_numbers.h); the book is as the
  // directory is.
  std::vector<chapter_number> missing_numbers;
  book_status status = book_status::failed;
  std::optional<std::string> error;
  bool interrupted = false;  // Ctrl+C stopped the run
  bool foreign = false;      // the file is no book of this program (a text book without record)
  bool site_asked = false;   // an update got past its own checks and asked the site for the book

  // The site's directory holds `count` chapters.
  void note_directory(std::size_t count) { chapters = count; }
  // The numbers the titles of `page`'s directory skip.
  void note_numbering(const book_page& page);
  // A chapter the book held, fetched again and found changed on the site.
  void note_revised() { ++revised; }
  // A chapter taken from the site; one taken from the book being updated; one skipped after
  // its three attempts failed, with the entry it came from.
  void note_fetched() { ++fetched; }
  void note_reused() { ++reused; }
  void note_skipped(const chapter_entry& entry);
  // Characters the encoding could not hold, in a chapter or in the whole book.
  void note_dropped(std::size_t count) { dropped_characters += count; }

  // Ctrl+C stopped the run; a failure (`reason`) stopped it. The status is settled afterwards
  // by `mark_written` or `mark_failed`.
  void mark_interrupted();
  void mark_stopped(std::string reason);
  // The book was written: complete, partial when chapters were skipped, failed when the run
  // stopped early (the book is kept, `file` names it).
  void mark_written();
  // Nothing was written (or the book was left as it was), for `reason`.
  void mark_failed(std::string reason);
  // The file is no book of this program, for `reason`: nothing was written.
  void mark_foreign(std::string reason);
  // Nothing was written for the failure or the interrupt already noted.
  void mark_failed();
  // An update that found nothing new: the book stays as it is.
  void mark_unchanged();
};

// The report of a book that the job has not yet read: its id and format, failed until the job
// says otherwise.
book_report new_report(std::string book_id, book_format format);

// The report of a book whose page could not be read: nothing written.
book_report failed_page_report(std::string book_id, book_format format);

// The completeness line (green when the book is complete, yellow otherwise, that is when
// chapters were skipped or the run stopped early), then the skipped titles, at most ten, and
// "等 {K} 章" after them when there are more. The line is "共 {N} 章：获取 {M} 章，跳过 {K} 章",
// or "共 {N} 章：获取 {M} 章，沿用 {R} 章，跳过 {K} 章" when chapters were reused. Then, in
// yellow, the chapter numbers the directory skips (`missing_numbers_line`), when any.
void print_completeness(const book_report& report);

// The report as the command line's JSON line (without line break). `absolute` makes the file's
// path absolute.
std::string report_json_line(const book_report& report, const fs::path& absolute_file);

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
