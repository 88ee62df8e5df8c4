#include "update/epub_recheck.h"

#include <algorithm>

#include "epub/xhtml.h"
#include "formats/chapter_page.h"
#include "platform/console.h"

namespace qorel {
namespace {

// The text a reader reads in a page's body markup: well-formed as a page holds it, without tags
// and blanks, so that markup the site or the book writes differently is no revision.
std::string reading_text(std::string_view markup) {
  const std::string xhtml = to_xhtml_fragment(markup);
  std::string text;
  bool in_tag = false;
  for (char c : xhtml) {
    if (c == '<') in_tag = true;
    if (!in_tag && c != ' ' && c != '\t' && c != '\n' && c != '\r') text += c;
    if (c == '>') in_tag = false;
  }
  return text;
}

// The body of the old book's page at `place`; nothing when the book lacks it or it cannot be
// taken apart.
std::optional<std::string> old_body(epub_reader& old_book, const loop_place& place) {
  const std::string file_name = chapter_file_name(place.volume, place.position);
  std::optional<std::string> page = old_book.item_by_name(file_name);
  if (!page) return std::nullopt;
  try {
    return take_apart(std::move(*page), file_name).body;
  } catch (const stored_page_error&) {
    return std::nullopt;
  }
}

}  // namespace

epub_recheck plan_epub_recheck(const std::vector<volume_entry>& volumes,
                               const std::vector<std::string>& page_ids, std::size_t count) {
  const std::set<std::string> ids(page_ids.begin(), page_ids.end());
  std::vector<std::pair<int, int>> held;
  int volume = 0;
  for (const volume_entry& entry : volumes) {
    ++volume;
    for (int position = 1; position <= static_cast<int>(entry.chapters.size()); ++position) {
      std::string id = chapter_file_name(volume, position);
      id.resize(id.size() - std::string_view(".xhtml").size());
      if (ids.contains(id)) held.emplace_back(volume, position);
    }
  }
  epub_recheck recheck;
  const std::size_t first = held.size() - std::min(count, held.size());
  recheck.places.insert(held.begin() + static_cast<std::ptrdiff_t>(first), held.end());
  return recheck;
}

void apply_epub_recheck(chapter_loop_job& loop, epub_recheck& recheck, epub_reader& old_book,
                        book_report& report) {
  if (recheck.places.empty()) return;
  const auto rechecked = [&recheck](const loop_place& place) {
    return recheck.places.contains({place.volume, place.position});
  };
  auto reuse = loop.reuse;
  auto take = loop.take;
  loop.reuse = [rechecked, reuse](const loop_place& place) -> std::optional<chapter_result> {
    if (rechecked(place)) return std::nullopt;
    return reuse(place);
  };
  loop.take = [rechecked, reuse, take, &recheck, &old_book, &report](const loop_place& place,
                                                                     const taken_chapter& taken) {
    if (!rechecked(place) || taken.reused) return take(place, taken);
    ++recheck.fetched;
    const std::optional<std::string> body = old_body(old_book, place);
    if (body && reading_text(*body) == reading_text(taken.chapter.chapter_text)) {
      // The site's text is the book's: its page stays as it is.
      if (std::optional<chapter_result> kept = reuse(place)) return take(place, {*kept, true});
      return take(place, taken);
    }
    print_yellow("已修订: " + taken.chapter.chapter_title);
    report.note_revised();
    take(place, taken);
  };
}

}  // namespace qorel
