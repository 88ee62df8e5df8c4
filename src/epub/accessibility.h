#pragma once
// What the program's books tell shops and libraries about access to them: a novel read as
// text, with its contents, headings and reading order, perhaps with pictures.

#include "epub/epub_book.h"
#include "epub/xhtml.h"

namespace qorel {

// The accessibility of a book whose pages hold `pictures` (the cover included): visual when
// there are any, with alternative text only when every one has it; the summary in Chinese.
epub_accessibility novel_accessibility(const picture_tally& pictures);

}  // namespace qorel
