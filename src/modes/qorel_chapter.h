#pragma once
// The chapter-per-file download: a folder with the preamble file and one file per chapter.

#include <optional>
#include <string>

#include "platform/files.h"

namespace qorel {

void qorel_c(const std::string& url, const std::string& encoding,
             const std::optional<std::string>& user_agent, int path_choice,
             const std::string& start_chapter_id, const fs::path& config_path);

}  // namespace qorel
