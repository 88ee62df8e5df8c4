#include "formats/chapter_page.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <pugixml.hpp>
#include <utility>

#include "epub/xhtml.h"

namespace qorel {
namespace {

// A heading must stay on one line (the update finds it by that), so line breaks in a title
// become blanks here.
std::string one_line(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

// A heading's escaped text with the XML entities and character references turned back into
// characters, as an XML reader does; text that is no well-formed XML content stays as it is.
std::string xml_unescape(std::string_view text) {
  // Most headings hold no reference and nothing the XML reader would change: they are their text.
  // (A heading of only blanks is no text to the reader.)
  if (text.find_first_of(std::string_view("&<\r\0", 4)) == std::string_view::npos &&
      text.find_first_not_of(" \t\n") != std::string_view::npos)
    return std::string(text);
  const std::string element = "<h>" + std::string(text) + "</h>";
  pugi::xml_document document;
  if (!document.load_buffer(element.data(), element.size(), pugi::parse_default)) {
    return std::string(text);
  }
  return document.first_child().text().get();
}

// A one-line heading of a body: the whole element and its escaped text.
struct heading_span {
  std::size_t start = 0;
  std::string_view whole;
  std::size_t text_from = 0;  // in `whole`
  std::string_view text() const { return whole.substr(text_from, whole.size() - text_from - 5); }
};

struct heading_search {
  std::optional<heading_span> found;
  bool open = false;  // the body read so far cannot tell
};

// The first "<h2" ... ">" ... "</h2>" at or after `from` in `body` that crosses no line break.
// A body of which only the start was read (`complete` false) may go on past its end: where that
// end cuts the element or its line, or comes before any, the search is left `open`.
heading_search next_heading(std::string_view body, std::size_t from, bool complete) {
  constexpr std::size_t npos = std::string_view::npos;
  for (std::size_t at = body.find("<h2", from); at != npos; at = body.find("<h2", at + 1)) {
    std::size_t line_end = body.find('\n', at);
    // A line that runs on past what was read ends at least there.
    const bool line_known = line_end != npos || complete;
    if (line_end == npos) line_end = body.size();
    const std::size_t gt = body.find('>', at + 3);
    const std::size_t end_tag = gt == npos ? npos : body.find("</h2>", gt + 1);
    if (gt == npos || gt >= line_end || end_tag == npos || end_tag + 5 > line_end) {
      if (line_known) continue;
      return {std::nullopt, true};
    }
    return {heading_span{at, body.substr(at, end_tag + 5 - at), gt + 1 - at}, false};
  }
  return {std::nullopt, !complete};
}

}  // namespace

std::string chapter_file_name(int volume, int position) {
  return "chapter_" + std::to_string(volume) + "_" + std::to_string(position) + ".xhtml";
}

std::string chapter_heading(std::string_view chapter_title) {
  return "<h2 class=\"titlecss\">" + escape_xml_text(one_line(chapter_title)) + "</h2>";
}

stored_chapter take_apart(std::string page, const std::string& file_name) {
  std::size_t open = page.find("<body>");
  if (open == std::string::npos) throw stored_page_error(file_name + " 的正文不以 <body> 开始");
  open += std::string_view("<body>").size();
  const std::size_t close = page.find("</body>", open);
  const std::string_view body = std::string_view(page).substr(
      open, close == std::string::npos ? page.size() - open : close - open);
  stored_chapter chapter;
  // The body is gathered at the front of the page's own buffer: a page can be large, and this
  // way it is held once. Every kept piece lies at or after where it goes, so no byte is
  // overwritten before it is moved.
  std::size_t kept = 0;
  const auto keep = [&](std::string_view piece) {
    std::memmove(page.data() + kept, piece.data(), piece.size());
    kept += piece.size();
  };
  // Every "<h2" ... ">" ... "</h2>" that crosses no line break goes; the rest stays as stored.
  std::size_t copied = 0;
  for (heading_search search = next_heading(body, 0, true); search.found;
       search = next_heading(body, copied, true)) {
    const heading_span& found = *search.found;
    if (!chapter.heading) chapter.heading = xml_unescape(found.text());
    keep(body.substr(copied, found.start - copied));
    copied = found.start + found.whole.size();
  }
  keep(body.substr(copied));
  page.resize(kept);
  chapter.body = std::move(page);
  return chapter;
}

}  // namespace qorel

namespace qorel {

heading_lookup heading_of_start(std::string_view start, bool whole_page) {
  std::size_t open = start.find("<body>");
  if (open == std::string_view::npos) return {};
  open += std::string_view("<body>").size();
  const std::size_t close = start.find("</body>", open);
  const bool complete = whole_page || close != std::string_view::npos;
  const std::string_view body =
      start.substr(open, close == std::string_view::npos ? start.size() - open : close - open);
  const heading_search search = next_heading(body, 0, complete);
  if (search.open) return {};
  if (!search.found) return {true, std::nullopt};
  return {true, xml_unescape(search.found->text())};
}

}  // namespace qorel
