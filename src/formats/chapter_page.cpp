#include "formats/chapter_page.h"

#include <cstddef>
#include <cstring>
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
  const std::string element = "<h>" + std::string(text) + "</h>";
  pugi::xml_document document;
  if (!document.load_buffer(element.data(), element.size(), pugi::parse_default)) {
    return std::string(text);
  }
  return document.first_child().text().get();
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
  for (std::size_t at = body.find("<h2"); at != std::string_view::npos;
       at = body.find("<h2", at + 1)) {
    std::size_t line_end = body.find('\n', at);
    if (line_end == std::string_view::npos) line_end = body.size();
    const std::size_t gt = body.find('>', at + 3);
    if (gt == std::string_view::npos || gt >= line_end) continue;
    const std::size_t end_tag = body.find("</h2>", gt + 1);
    if (end_tag == std::string_view::npos || end_tag + 5 > line_end) continue;
    if (!chapter.heading) chapter.heading = xml_unescape(body.substr(gt + 1, end_tag - gt - 1));
    keep(body.substr(copied, at - copied));
    copied = end_tag + 5;
    at = copied - 1;
  }
  keep(body.substr(copied));
  page.resize(kept);
  chapter.body = std::move(page);
  return chapter;
}

}  // namespace qorel
