#pragma once
// An EPUB book in which nothing is new, found before anything of it is rebuilt: the update
// decides it from the book page's directory and the old book's pages, and only then, for a book
// that changed, reads the assets, rebuilds the pages and compresses them.

#include <span>
#include <string>
#include <string_view>

#include "modes/chapter_loop.h"

namespace qorel {

class epub_reader;

// A chapter title reduced to what names the chapter: file-name safe as the download makes it,
// without blanks and line breaks, which the site's markup and our heading may place differently.
std::string chapter_title_key(std::string_view title);

// Whether the update would reuse a page of `old_book` for every entry of `sections` (the page
// at the entry's volume and position, whose heading names the same chapter), so that it fetches
// and skips none. Reads the start of each page, the whole page only when its start cannot tell.
// False also when it cannot tell at all (a page that is damaged or no page the update can take
// apart): the rebuild then meets the page and says what is wrong with it.
bool every_page_reusable(epub_reader& old_book, std::span<const chapter_section> sections);

// The update's chapter loop over a book of which `every_page_reusable` holds: each chapter taken
// as reused, printed and counted as the rebuild does, and no page made.
chapter_loop_job unchanged_book_job(const std::string& progress_label);

}  // namespace qorel
