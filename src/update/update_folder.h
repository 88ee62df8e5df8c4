#pragma once
// The folder a batch update reads its books from ("更新", "epub更新").

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorel {

// Creates `folder` in the working folder when it is missing, waits for Enter with `prompt`, and
// lists the names in it that end with `extension` (case counts), in the order the system gives.
// A folder that cannot be created or read is reported in red and gives nothing.
std::optional<std::vector<std::string>> books_in_update_folder(std::string_view folder,
                                                               std::string_view prompt,
                                                               std::string_view extension);

}  // namespace qorel
