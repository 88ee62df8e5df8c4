#pragma once
// Revised chapters in an EPUB update: the last chapters the book holds are fetched again, and a
// page whose text the site has changed since is replaced; one whose text is the same keeps the
// book's page.

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "epub/epub_reader.h"
#include "modes/chapter_loop.h"
#include "report/book_report.h"
#include "site/book_page.h"

namespace qorel {

struct epub_recheck {
  std::set<std::pair<int, int>> places;  // (volume, position) of the pages fetched again
  std::size_t fetched = 0;               // of them, those fetched so far
};

// The last `count` places of `volumes` (in directory order) whose page `page_ids` (the old
// book's manifest ids) holds.
epub_recheck plan_epub_recheck(const std::vector<volume_entry>& volumes,
                               const std::vector<std::string>& page_ids, std::size_t count);

// Makes `loop` fetch the planned places instead of reusing their pages, and take for each the
// fetched chapter when its text differs from the page in `old_book` (printed as
// "已修订: {title}" and counted in `report`), else the page the loop's reuse gives.
void apply_epub_recheck(chapter_loop_job& loop, epub_recheck& recheck, epub_reader& old_book,
                        book_report& report);

}  // namespace qorel
