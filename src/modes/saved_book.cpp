#include "modes/saved_book.h"

#include <set>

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

// The line breaks of a text encoded in a form of UTF-16 or UTF-32 stand on the code units'
// boundaries; in every other encoding a line break byte is one wherever it stands.
struct line_breaks {
  std::string unit;
  std::size_t stride = 1;

  explicit line_breaks(const std::string& encoding)
      : unit(encoded_piece("\n", encoding)), stride(unit.size() > 1 ? unit.size() : 1) {}

  bool at(std::string_view bytes, std::size_t i) const {
    return bytes.substr(i, unit.size()) == unit;
  }
  // The next line break at or after `i`, or the end.
  std::size_t next(std::string_view bytes, std::size_t i) const {
    if (stride == 1) return std::min(bytes.find(unit, i), bytes.size());
    for (; i + unit.size() <= bytes.size(); i += stride)
      if (at(bytes, i)) return i;
    return bytes.size();
  }
};

// `bytes` without the notice that follows the middle chapter: its place depends on the size of
// the directory, and it heads no chapter.
std::string without_notice(std::string_view bytes, const std::string& encoding) {
  std::string text(bytes);
  const std::string notice = encoded_piece(mid_book_notice(), encoding);
  if (notice.empty()) return text;
  for (std::size_t at = text.find(notice); at != std::string::npos; at = text.find(notice, at))
    text.erase(at, notice.size());
  return text;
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

held_chapters text_book_chapters(std::string_view bytes, const std::string& encoding,
                                 const std::vector<std::string>& titles) {
  held_chapters held;
  const line_breaks breaks(encoding);
  if (breaks.unit.empty()) return held;
  std::set<std::string, std::less<>> wanted;
  for (const std::string& title : titles) wanted.insert(encoded_piece(title, encoding));
  const std::string text = without_notice(bytes, encoding);
  const std::string_view view(text);

  std::size_t run = 0;  // line breaks in a row before `i`
  for (std::size_t i = 0; i + breaks.unit.size() <= view.size();) {
    if (breaks.at(view, i)) {
      ++run;
      i += breaks.unit.size();
      continue;
    }
    if (run >= 3) {
      const std::size_t end = breaks.next(view, i);
      ++held.count;
      const std::string_view line = view.substr(i, end - i);
      if (wanted.contains(line)) ++held.titles[std::string(line)];
      i = end;
    } else {
      i += breaks.stride;
    }
    run = 0;
  }
  return held;
}

bool text_book_loses_chapters(const fs::path& saved_path, const fs::path& record_path,
                              std::string_view fresh_text, std::string_view fresh_bytes,
                              const std::string& encoding, const std::vector<std::string>& titles) {
  std::string saved;
  try {
    saved = read_file(saved_path);
  } catch (const file_error&) {
    return false;
  }
  const std::string saved_in = saved_encoding(record_path, encoding);
  const std::string fresh_in =
      saved_in == encoding ? std::string(fresh_bytes) : encode_text(fresh_text, saved_in);
  return lacks_chapters(text_book_chapters(saved, saved_in, titles),
                        text_book_chapters(fresh_in, saved_in, titles));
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
