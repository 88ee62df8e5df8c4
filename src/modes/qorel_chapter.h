#pragma once
// The chapter-per-file download: a folder with the preamble file and one file per chapter.

#include "modes/download_request.h"
#include "report/book_report.h"

namespace qorel {

// Reports its own failures and returns what became of the book. Files already written stay
// whatever ends the run. Ctrl+C among the chapters passes to the dialogue; on the command line
// it ends the run with the report marked interrupted.
book_report qorel_c(const download_request& request, const program_folders& folders);

}  // namespace qorel
