#pragma once
// The batch download of the books listed in "urls.txt".

#include <optional>
#include <string>

#include "modes/book_report.h"
#include "platform/files.h"

namespace qorel {

// Nothing when the list was processed (or empty); a text when the list must be corrected.
std::optional<std::string> qorel_b(const std::string& encoding,
                                   const std::optional<std::string>& user_agent, int path_choice,
                                   const fs::path& data_folder, const fs::path& config_path);

// One book of the batch, from its first chapter, into `folder_path`, with its update record.
// A page that times out or lacks its elements is reported and skipped; every other failure
// goes to the caller. Returns what became of the book (failed when skipped).
book_report download_novels(const std::string& url, const std::string& encoding,
                            const std::optional<std::string>& user_agent,
                            const fs::path& folder_path, const fs::path& data_folder);

}  // namespace qorel
