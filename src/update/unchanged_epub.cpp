#include "update/unchanged_epub.h"

#include <optional>

#include "epub/epub_reader.h"
#include "epub/xhtml.h"
#include "formats/chapter_page.h"
#include "site/text_helpers.h"

namespace qorel {
namespace {

// Enough of a page to hold its head and the heading that opens its body.
constexpr std::size_t page_start_bytes = 1024;

// The heading of the stored page `file_name`: nothing when there is no such page or it has no
// heading; not decided when the page cannot be read or taken apart.
heading_lookup stored_heading(epub_reader& old_book, const std::string& file_name) {
  try {
    const std::optional<std::string> start =
        old_book.item_start_by_name(file_name, page_start_bytes);
    if (!start) return {true, std::nullopt};
    heading_lookup lookup = heading_of_start(*start, start->size() < page_start_bytes);
    if (lookup.decided) return lookup;
    std::optional<std::string> page = old_book.item_by_name(file_name);
    if (!page) return {true, std::nullopt};
    return {true, take_apart(std::move(*page), file_name).heading};
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

std::string chapter_title_key(std::string_view title) {
  std::string key;
  for (char c : rename(xml_safe_text(title))) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') key += c;
  }
  return key;
}

bool every_page_reusable(epub_reader& old_book, std::span<const chapter_section> sections) {
  int volume = 0;
  for (const chapter_section& section : sections) {
    ++volume;
    int position = 0;
    for (const chapter_entry& entry : section.entries) {
      const heading_lookup stored = stored_heading(old_book, chapter_file_name(volume, ++position));
      if (!stored.decided || !stored.heading) return false;
      // Equal titles have equal keys: a heading written from this very link text needs neither.
      if (*stored.heading != entry.link_text &&
          chapter_title_key(*stored.heading) != chapter_title_key(entry.link_text))
        return false;
    }
  }
  return true;
}

chapter_loop_job unchanged_book_job(const std::string& progress_label) {
  chapter_loop_job loop;
  loop.progress_label = progress_label;
  loop.form = book_form::epub;
  loop.bar_before_taken_line = true;
  loop.reuse = [](const loop_place& place) -> std::optional<chapter_result> {
    return chapter_result{place.entry.link_text, {}, {}};
  };
  loop.take = [](const loop_place&, const taken_chapter&) {};
  return loop;
}

}  // namespace qorel
