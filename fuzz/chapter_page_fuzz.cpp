// A chapter page of an EPUB book, taken apart by the update that reuses it: any page gives its
// body and heading or is refused with `stored_page_error`, and any start of it tells the same
// heading or leaves it open. The body is the page's body with pieces removed (never anything
// added), and a page the program wrote gives back the heading it was written with.

#include "epub/xhtml.h"
#include "formats/chapter_page.h"
#include "fuzz_check.h"

namespace {

// Whether `part` is `whole` with some bytes left out.
bool is_subsequence(std::string_view part, std::string_view whole) {
  std::size_t at = 0;
  for (char c : part) {
    at = whole.find(c, at);
    if (at == std::string_view::npos) return false;
    ++at;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace qorel;
  const std::string_view page = fuzz::as_text(data, size);
  try {
    const stored_chapter taken = take_apart(std::string(page), "chapter_1_1.xhtml");
    const std::size_t open = page.find("<body>");
    FUZZ_CHECK(open != std::string_view::npos);
    FUZZ_CHECK(is_subsequence(taken.body, page.substr(open + 6)));
    // Any start of the page tells the same heading, or leaves it open; the whole page tells.
    FUZZ_CHECK(heading_of_start(page, true).decided);
    for (std::size_t length = 0; length <= page.size(); ++length) {
      const heading_lookup lookup = heading_of_start(page.substr(0, length), length == page.size());
      if (lookup.decided) FUZZ_CHECK(lookup.heading == taken.heading);
    }
  } catch (const stored_page_error&) {
    FUZZ_CHECK(page.find("<body>") == std::string_view::npos);
  }

  // The input as a chapter title: the page written for it gives it back, on one line. (A blank
  // title comes back empty, as an XML reader drops blank text.)
  if (!fuzz::is_valid_utf8(page) || page.find_first_not_of(" \t\r\n") == std::string_view::npos)
    return 0;
  for (char c : page)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\r' && c != '\t') return 0;
  const std::string written = "<html><body>\n" + chapter_heading(page) + "\n<p>正文</p>\n</body>";
  const stored_chapter taken = take_apart(written, "chapter_1_1.xhtml");
  std::string one_line(page);
  for (char& c : one_line)
    if (c == '\n' || c == '\r') c = ' ';
  FUZZ_CHECK(taken.heading == one_line);
  FUZZ_CHECK(taken.body == "\n\n<p>正文</p>\n");
  return 0;
}
