#pragma once
// The chapter-per-file download: a folder with the preamble file and one file per chapter.

#include <optional>
#include <string>

#include "modes/book_report.h"
#include "modes/save_path.h"
#include "platform/files.h"

namespace qorel {

// Reports its own failures and returns what became of the book. Files already written stay
// whatever ends the run. Ctrl+C passes to the caller, except with `given` (the command line):
// the folder is then not asked (see `choose_save_path`), and Ctrl+C among the chapters ends the
// run with the report marked interrupted.
book_report qorel_c(const std::string& url, const std::string& encoding,
                    const std::optional<std::string>& user_agent, int path_choice,
                    const std::string& start_chapter_id, const fs::path& config_path,
                    const std::optional<given_output>& given = std::nullopt);

}  // namespace qorel
