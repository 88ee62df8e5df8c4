#pragma once
// The EPUB download: a whole book as one EPUB 3 e-book.

#include <optional>
#include <string>

#include "modes/book_report.h"
#include "modes/save_path.h"
#include "platform/files.h"

namespace qorel {

// Reports its own failures and returns what became of the book. With `given` (the command line)
// the location is not asked: see `choose_save_path`.
book_report qorel_epub(const std::string& url, const std::optional<std::string>& user_agent,
                       int path_choice, const fs::path& config_path,
                       const std::optional<given_output>& given = std::nullopt);

}  // namespace qorel
