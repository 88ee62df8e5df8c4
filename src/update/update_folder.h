#pragma once
// The folders updates read their books from: those of the dialogue's batch updates ("更新",
// "epub更新"), and the folders named on the command line.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace qorel {

// Creates `folder` in the working folder when it is missing, waits for Enter with `prompt`, and
// lists the names in it that end with `extension` (case counts), in the order the system gives.
// A folder that cannot be created or read is reported in red and gives nothing.
std::optional<std::vector<std::string>> books_in_update_folder(std::string_view folder,
                                                               std::string_view prompt,
                                                               std::string_view extension);

// The regular files directly in `folder`, in name order, each as `folder` joined with its name.
// Listed through the system's long form of the path, so that a folder past 260 characters is
// read on Windows too. Throws `file_error`, naming `folder` as given, when it cannot be listed
// (no permission, say): a folder that cannot be read is no empty folder.
std::vector<fs::path> files_in_folder(const fs::path& folder);

}  // namespace qorel
