/*
 * Lists the possible places in order of preference and returns the first that holds a regular
 * file.
 */
#include "modes/book_font.h"

#include <vector>

#include "platform/files.h"
#include "site/text_helpers.h"

namespace qorel {

std::string book_font_source() {
  std::vector<fs::path> candidates;
  const fs::path executable = executable_folder();
  if (!executable.empty())
    candidates.push_back(executable / "assets" / to_path(book_font_file_name));
  // Added unconditionally, so `candidates.back()` below has an element.
  candidates.push_back(to_path(asset_path(book_font_file_name)));
#ifdef QOREL_CJK_FONT_FILE
  candidates.push_back(to_path(QOREL_CJK_FONT_FILE));
#endif
  // Given an error code, the check passes over an unreadable place instead of throwing.
  std::error_code ignored;
  for (const fs::path& candidate : candidates)
    if (fs::is_regular_file(candidate, ignored)) return path_string(candidate);
  throw file_error("字体文件不存在: " + path_string(candidates.back()));
}

}  // namespace qorel
