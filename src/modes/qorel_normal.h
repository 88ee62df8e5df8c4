#pragma once
// The whole-book text download: one book as one text file, recorded for later updates.

#include <optional>
#include <string>

#include "modes/book_report.h"
#include "modes/save_path.h"
#include "platform/files.h"

namespace qorel {

// Returns when done, whatever happened; it reports its own failures and returns what became of
// the book. With `given` (the command line) the location is not asked: see `choose_save_path`.
book_report qorel_n(const std::string& url, const std::string& encoding,
                    const std::optional<std::string>& user_agent, int path_choice,
                    const fs::path& data_folder, const std::string& start_chapter_id,
                    const fs::path& config_path,
                    const std::optional<given_output>& given = std::nullopt);

}  // namespace qorel
