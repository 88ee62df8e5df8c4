/*
 * Lists the books an update is to work on, either by creating a folder and waiting for the user to
 * fill it, or by reading a folder that must already exist.
 */
#include "update/update_folder.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/failure_cause.h"
#include "platform/files.h"

namespace qorel {

std::optional<std::vector<std::string>> books_in_update_folder(std::string_view folder,
                                                               std::string_view prompt,
                                                               std::string_view extension) {
  const fs::path path = to_path(folder);
  std::vector<std::string> names;
  try {
    fs::create_directories(path);
    // Waits between creating and listing, so that books put into the folder before Enter is
    // pressed are found.
    read_line(prompt);
    for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
      std::string name = path_string(entry.path().filename());
      if (name.ends_with(extension)) names.push_back(std::move(name));
    }
  } catch (const fs::filesystem_error& failure) {
    print_red("无法读取“" + std::string(folder) + "”文件夹：" + failure_cause(failure));
    // Differs from an empty list, which means a readable folder without matching names.
    return std::nullopt;
  }
  return names;
}

std::vector<fs::path> files_in_folder(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const std::string& name : file_names_in(folder)) files.push_back(folder / to_path(name));
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace qorel
