/*
 * Cuts lines off the front of the remaining text; the returned views point into the caller's
 * buffer, which must outlive them.
 */
#include "encoding/lines.h"

namespace qorel {

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    // CR LF counts as one break: for "a\r\nb", end is 1 and next is 3.
    const std::size_t next = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
    text.remove_prefix(next);
  }
  return lines;
}

}  // namespace qorel
