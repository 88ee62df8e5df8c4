#pragma once
// The chapter pages of the EPUB books the program writes: their file names, the one-line heading
// that opens each page's body (written by the download and the update), and a stored page taken
// apart again (read by the update, to reuse the page).

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qorel {

// "chapter_{volume}_{position}.xhtml", both counted from 1.
std::string chapter_file_name(int volume, int position);

// The heading that opens every chapter page's body, on one line: <h2 class="titlecss">...</h2>.
std::string chapter_heading(std::string_view chapter_title);

// A stored chapter page, taken apart: the body without its one-line headings, and the text of
// the first such heading.
struct stored_chapter {
  std::string body;
  std::optional<std::string> heading;
};

// Thrown when a stored page's body does not begin with a bare "<body>".
struct stored_page_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// `page` (the XHTML document stored as `file_name`) taken apart; the body takes over the page's
// memory, so a caller that has no more use for the page moves it in. Throws `stored_page_error`.
stored_chapter take_apart(std::string page, const std::string& file_name);

// What the start of a stored page tells of its heading: when `decided`, the heading
// `take_apart` gives the whole page (nothing when it gives none). Not decided when the start
// ends before that is certain (`whole_page` false), or holds no "<body>" at all.
struct heading_lookup {
  bool decided = false;
  std::optional<std::string> heading;
};
heading_lookup heading_of_start(std::string_view start, bool whole_page);

}  // namespace qorel
