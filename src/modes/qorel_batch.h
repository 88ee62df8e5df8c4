#pragma once
// The batch download of the books listed in "urls.txt".

#include <optional>
#include <string>

#include "modes/download_request.h"
#include "platform/files.h"
#include "report/book_report.h"

namespace qorel {

// Nothing when the list was processed (or empty); a text when the list must be corrected.
// `request` gives the encoding, User-Agent and where to save; its book is unused.
std::optional<std::string> qorel_b(const download_request& request, const program_folders& folders);

// One book of the batch (`request.book`), from its first chapter, into `folder_path`, with its
// update record. A page that times out or lacks its elements is reported and skipped; every
// other failure goes to the caller. Returns what became of the book (failed when skipped).
book_report download_novels(const download_request& request, const fs::path& folder_path,
                            const program_folders& folders);

}  // namespace qorel
