#pragma once
// What a book that already stands where a download writes holds, told from its file: a download
// replaces it only with a book that holds every chapter of it. A new book that lacks some (it
// starts later, the site lists fewer chapters, chapters were skipped) goes beside it under a name
// that says what it is.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "epub/epub_book.h"
#include "platform/files.h"

namespace qorel {

// The chapters of a book as two books of the same title are compared: how many there are, and
// how many of them each title heads. Titles are keys in the book's own form; only keys made the
// same way for both books are compared.
struct held_chapters {
  std::size_t count = 0;
  std::map<std::string, std::size_t, std::less<>> titles;
};

// Whether a book holding `fresh` lacks a chapter that one holding `saved` has: it holds fewer
// chapters, or fewer headed by one of the titles.
bool lacks_chapters(const held_chapters& saved, const held_chapters& fresh);

// A text book's chapters from its bytes, written in `encoding`: each chapter begins with a
// heading line after two empty lines ("\n\n\n{title}\n"), the notice after the middle chapter
// apart. Of `titles` (UTF-8), those that head chapters are counted under their encoded form.
held_chapters text_book_chapters(std::string_view bytes, const std::string& encoding,
                                 const std::vector<std::string>& titles);

// `text_book_chapters` of a book that goes by in pieces, for a book too long to hold twice: the
// pieces may be cut anywhere, the notice and the line breaks of a form of UTF-16 or UTF-32 too.
class text_chapter_counter {
 public:
  text_chapter_counter(const std::string& encoding, const std::vector<std::string>& titles);
  void add(std::string_view bytes);
  // The chapters of all the bytes given.
  held_chapters finish();

 private:
  void take(std::string_view bytes);
  void step(std::string_view unit);
  void end_heading();

  std::string line_break_;  // the encoded "\n"; empty when the encoding has none
  std::string notice_;      // the encoded notice after the middle chapter
  std::set<std::string, std::less<>> wanted_;
  std::size_t longest_ = 0;
  std::string notice_wait_;  // bytes that may begin a notice
  std::string unit_wait_;    // the start of a code unit
  std::size_t run_ = 0;      // line breaks in a row
  bool in_heading_ = false;
  std::string heading_;  // up to one byte more than the longest title
  held_chapters held_;
};

// The book that stands where a download writes, read before the first chapter is fetched: its
// chapters, and the encoding it is read in (its update record's at `record_path` when that
// record can be read, else `encoding`), in which the new book's chapters are to be counted for
// `lacks_chapters`. `titles` are the titles its chapters may carry (those of the site's
// directory and those of this run). Nothing when there is no book there or it cannot be read:
// nothing to keep.
struct saved_text_chapters {
  held_chapters held;
  std::string encoding;
};
std::optional<saved_text_chapters> read_saved_text_chapters(const fs::path& saved_path,
                                                            const fs::path& record_path,
                                                            const std::string& encoding,
                                                            const std::vector<std::string>& titles);

// The key under which an EPUB book's chapter title is compared: file-name safe as the download
// writes it, without blanks and line breaks.
std::string epub_title_key(std::string_view title);

// The chapter pages of the EPUB book at `path`, by the titles of their headings; a page that
// cannot be read counts as a chapter of no known title. Nothing when the file is no EPUB book
// that can be read.
std::optional<held_chapters> epub_book_chapters(const fs::path& path);
// The chapter pages of a book being written, by the entries of its volumes' sections.
held_chapters epub_book_chapters(const epub_book& book);

// Why a new book goes beside the saved one; each gives the mark its name carries.
enum class beside_reason {
  skipped,       // chapters were skipped: "（未完成）"
  later_start,   // it starts at a later chapter: "（第{N}章起）"
  fewer_listed,  // the site lists fewer chapters than the saved book holds: "（共{N}章）"
};

// The reason for a new book that lacks chapters of the saved one: skipped chapters first, then a
// later start.
beside_reason beside_reason_for(bool chapters_skipped, std::size_t start);

// The mark of the reason; `number` is the first chapter's position in the directory (from 1) for
// a later start, the number of chapters the new book holds for fewer listed chapters.
std::string beside_mark(beside_reason reason, std::size_t number);

// "{stem}{mark}{extension}" beside `book_path`; the stem is cut when a name the reader chose
// leaves no room for the mark.
fs::path beside_path(const fs::path& book_path, std::string_view mark);

// The line after a new book was put beside the saved one at `saved_path`: which was kept, where
// the new one went and what it is; `without_record` adds that it cannot be updated.
std::string beside_line(beside_reason reason, std::size_t number, const fs::path& saved_path,
                        const fs::path& new_path, bool without_record);

}  // namespace qorel
