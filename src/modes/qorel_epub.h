#pragma once
// The EPUB download: a whole book as one EPUB 3 e-book.

#include <optional>
#include <string>

#include "platform/files.h"

namespace qorel {

void qorel_epub(const std::string& url, const std::optional<std::string>& user_agent,
                int path_choice, const fs::path& config_path);

}  // namespace qorel
