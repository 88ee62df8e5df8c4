#pragma once
// The EPUB download: a whole book as one EPUB 3 e-book.

#include "modes/download_request.h"
#include "report/book_report.h"

namespace qorel {

// Reports its own failures and returns what became of the book. A location to be picked is
// asked after the chapters; a remembered, default or given one is checked before the first. A
// book that stands there is replaced only by one that holds every chapter of it; one that lacks
// some is saved beside it (see modes/saved_book.h).
book_report qorel_epub(const download_request& request, const program_folders& folders);

}  // namespace qorel
