#pragma once
// The debug download: the whole-book text download with a trace of every step.

#include <optional>
#include <string>

#include "platform/files.h"

namespace qorel {

void qorel_d(const std::string& url, const std::string& encoding,
             const std::optional<std::string>& user_agent, int path_choice,
             const fs::path& data_folder, const std::string& start_chapter_id,
             const fs::path& config_path);

}  // namespace qorel
