#pragma once
// The pickers' stand-in where no window can open: the path is asked at the console and checked
// before it is returned, so that a download never fetches a book it then cannot save.

#include <optional>
#include <string>

namespace qorel {

// An existing folder that can be written. A missing or unwritable folder is refused in red and
// the question asked again. Nothing when the answer is empty (a cancelled pick).
std::optional<std::string> ask_folder_at_console();

// The path of the book file. An answer naming an existing folder (with or without a trailing
// separator) means `initial_name` + `extension` in that folder; a file name without extension
// gets `extension`. A path whose folder is missing or cannot be written is refused in red,
// naming the folder, and the question asked again. Nothing when the answer is empty.
std::optional<std::string> ask_save_file_at_console(const std::string& extension,
                                                    const std::string& initial_name);

}  // namespace qorel
