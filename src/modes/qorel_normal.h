#pragma once
// The whole-book text download: one book as one text file, recorded for later updates.

#include "modes/download_request.h"
#include "report/book_report.h"

namespace qorel {

// Returns when done, whatever happened; it reports its own failures and returns what became of
// the book.
book_report qorel_n(const download_request& request, const program_folders& folders);

}  // namespace qorel
