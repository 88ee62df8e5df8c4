#include "modes/saved_book.h"

#include "encoding/encode.h"
#include "epub/epub_reader.h"
#include "formats/chapter_page.h"
#include "formats/update_record.h"
#include "modes/book_text.h"
#include "site/text_helpers.h"

namespace qorel {
namespace {

// `text` as it stands in the middle of a book written in `encoding` (no byte-order mark).
std::string encoded_piece(std::string_view text, const std::string& encoding) {
  return encode_counted(text, encoding, text_position::continuation).bytes;
}

// The encoding the saved book was written in: its record's, when it can be read.
std::string saved_encoding(const fs::path& record_path, const std::string& fallback) {
  try {
    const update_record record = read_update_record(record_path);
    if (is_known_encoding(record.encoding)) return record.encoding;
  } catch (const record_error&) {
    // No record (or none that can be read): the book is read as this run writes.
  }
  return fallback;
}

}  // namespace

bool lacks_chapters(const held_chapters& saved, const held_chapters& fresh) {
  if (fresh.count < saved.count) return true;
  for (const auto& [title, count] : saved.titles) {
    const auto found = fresh.titles.find(title);
    if (found == fresh.titles.end() || found->second < count) return true;
  }
  return false;
}

text_chapter_counter::text_chapter_counter(const std::string& encoding,
                                           const std::vector<std::string>& titles)
    : line_break_(encoded_piece("\n", encoding)),
      notice_(encoded_piece(mid_book_notice(), encoding)) {
  for (const std::string& title : titles) {
    std::string key = encoded_piece(title, encoding);
    longest_ = std::max(longest_, key.size());
    wanted_.insert(std::move(key));
  }
}

// The notice is left out wherever it stands, as a search from the start that goes on where the
// last notice was would find it; what may begin one waits for the next piece.
void text_chapter_counter::add(std::string_view bytes) {
  if (notice_.empty()) {
    take(bytes);
    return;
  }
  const std::string joined = notice_wait_ + std::string(bytes);
  const std::string_view view(joined);
  std::size_t from = 0;
  for (std::size_t at = view.find(notice_); at != std::string_view::npos;
       at = view.find(notice_, from)) {
    take(view.substr(from, at - from));
    from = at + notice_.size();
  }
  const std::size_t keep = std::min(notice_.size() - 1, view.size() - from);
  take(view.substr(from, view.size() - from - keep));
  notice_wait_.assign(view.substr(view.size() - keep));
}

// The line breaks of a text encoded in a form of UTF-16 or UTF-32 stand on the code units'
// boundaries; in every other encoding a line break is one byte wherever it stands. So the text
// goes by in units of the line break's size.
void text_chapter_counter::take(std::string_view bytes) {
  const std::size_t size = line_break_.size();
  if (size == 0) return;
  if (!unit_wait_.empty()) {
    const std::size_t missing = size - unit_wait_.size();
    unit_wait_ += bytes.substr(0, missing);
    if (unit_wait_.size() < size) return;
    step(unit_wait_);
    bytes.remove_prefix(missing);
    unit_wait_.clear();
  }
  std::size_t i = 0;
  for (; i + size <= bytes.size(); i += size) step(bytes.substr(i, size));
  unit_wait_.assign(bytes.substr(i));
}

// A chapter begins with a line after at least three line breaks in a row; the line is its title.
void text_chapter_counter::step(std::string_view unit) {
  const bool line_break = unit == line_break_;
  if (in_heading_) {
    if (!line_break) {
      if (heading_.size() <= longest_) heading_ += unit;
      return;
    }
    end_heading();
    run_ = 1;
    return;
  }
  if (line_break) {
    ++run_;
    return;
  }
  if (run_ >= 3) {
    ++held_.count;
    in_heading_ = true;
    heading_.assign(unit);
  }
  run_ = 0;
}

void text_chapter_counter::end_heading() {
  in_heading_ = false;
  const auto found = wanted_.find(heading_);
  if (found != wanted_.end()) ++held_.titles[*found];
}

held_chapters text_chapter_counter::finish() {
  take(notice_wait_);
  notice_wait_.clear();
  // A piece of a code unit at the end makes no title longer that could still be one.
  if (in_heading_) end_heading();
  unit_wait_.clear();
  return held_;
}

held_chapters text_book_chapters(std::string_view bytes, const std::string& encoding,
                                 const std::vector<std::string>& titles) {
  text_chapter_counter counter(encoding, titles);
  counter.add(bytes);
  return counter.finish();
}

std::optional<saved_text_chapters> read_saved_text_chapters(
    const fs::path& saved_path, const fs::path& record_path, const std::string& encoding,
    const std::vector<std::string>& titles) {
  std::string saved_in = saved_encoding(record_path, encoding);
  text_chapter_counter counter(saved_in, titles);
  try {
    read_pieces(saved_path, [&](std::string_view piece) { counter.add(piece); });
  } catch (const file_error&) {
    return std::nullopt;
  }
  return saved_text_chapters{counter.finish(), std::move(saved_in)};
}

std::string epub_title_key(std::string_view title) {
  std::string key;
  for (char c : rename(title))
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') key += c;
  return key;
}

std::optional<held_chapters> epub_book_chapters(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  try {
    epub_reader book(path_string(path));
    held_chapters held;
    for (const std::string& id : book.item_ids()) {
      // The pages of chapters are "chapter_{volume}_{position}"; the other items hold none.
      if (!id.starts_with("chapter_")) continue;
      ++held.count;
      try {
        std::optional<std::string> page = book.item_by_id(id);
        if (!page) continue;
        const stored_chapter stored = take_apart(std::move(*page), id);
        if (stored.heading) ++held.titles[epub_title_key(*stored.heading)];
      } catch (const std::exception&) {
        // A page that cannot be read is still a chapter the book holds, of no known title.
      }
    }
    return held;
  } catch (const epub_error&) {
    return std::nullopt;
  }
}

held_chapters epub_book_chapters(const epub_book& book) {
  held_chapters held;
  for (const epub_toc_entry& section : book.toc) {
    for (const epub_toc_entry& page : section.children) {
      ++held.count;
      ++held.titles[epub_title_key(page.title)];
    }
  }
  return held;
}

beside_reason beside_reason_for(bool chapters_skipped, std::size_t start) {
  if (chapters_skipped) return beside_reason::skipped;
  return start > 0 ? beside_reason::later_start : beside_reason::fewer_listed;
}

std::string beside_mark(beside_reason reason, std::size_t number) {
  switch (reason) {
    case beside_reason::later_start:
      return "（第" + std::to_string(number) + "章起）";
    case beside_reason::fewer_listed:
      return "（共" + std::to_string(number) + "章）";
    case beside_reason::skipped:
      break;
  }
  return "（未完成）";
}

fs::path beside_path(const fs::path& book_path, std::string_view mark) {
  const std::string stem = path_string(book_path.stem());
  const std::string ending = std::string(mark) + path_string(book_path.extension());
  const std::string name = stem.size() + ending.size() <= max_file_name_bytes
                               ? stem + ending
                               : fit_file_name(stem, ending);
  return book_path.parent_path() / to_path(name);
}

std::string beside_line(beside_reason reason, std::size_t number, const fs::path& saved_path,
                        const fs::path& new_path, bool without_record) {
  const std::string saved = path_string(saved_path);
  std::string line;
  switch (reason) {
    case beside_reason::skipped:
      line = "原有的 " + saved + " 保持不变；未完成的书籍已另存为 ";
      break;
    case beside_reason::later_start:
      line = "原有的 " + saved + " 保持不变；从第" + std::to_string(number) + "章起的书籍已另存为 ";
      break;
    case beside_reason::fewer_listed:
      line = "原有的 " + saved + " 含有网站目录中已没有的章节，保持不变；新下载的书籍已另存为 ";
      break;
  }
  line += path_string(new_path);
  line += without_record ? "，它没有更新记录，无法更新。" : "。";
  return line;
}

}  // namespace qorel
