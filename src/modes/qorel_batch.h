#pragma once
// The batch download of the books listed in "urls.txt".

#include <optional>
#include <string>

#include "platform/files.h"

namespace qorel {

// Nothing when the list was processed (or empty); a text when the list must be corrected.
std::optional<std::string> qorel_b(const std::string& encoding,
                                   const std::optional<std::string>& user_agent, int path_choice,
                                   const fs::path& data_folder, const fs::path& config_path);

}  // namespace qorel
