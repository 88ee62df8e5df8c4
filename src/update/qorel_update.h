#pragma once
// Update mode: brings saved text and EPUB books up to date.

#include <optional>
#include <string>

#include "platform/files.h"

namespace qorel {

void qorel_update(const std::optional<std::string>& user_agent, const fs::path& data_folder);

}  // namespace qorel
