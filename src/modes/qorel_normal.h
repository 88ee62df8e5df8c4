#pragma once
// The whole-book text download: one book as one text file, recorded for later updates.

#include <optional>
#include <string>

#include "platform/files.h"

namespace qorel {

// Returns when done, whatever happened; it reports its own failures.
void qorel_n(const std::string& url, const std::string& encoding,
             const std::optional<std::string>& user_agent, int path_choice,
             const fs::path& data_folder, const std::string& start_chapter_id,
             const fs::path& config_path);

}  // namespace qorel
