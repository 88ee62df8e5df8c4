/*
 * Reduces a declared charset to a bare lower-case label: `"GB 2312"; x` becomes `gb2312`, and
 * blank input gives an empty label.
 */
#include "platform/charset.h"

#include <cctype>

namespace qorel {

std::string charset_label(std::string_view declared) {
  std::string label;
  for (char c : declared) {
    if (c == '/' || c == ',' || c == ';') break;
    if (c == '"' || c == '\'' || std::isspace(static_cast<unsigned char>(c))) continue;
    label += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return label;
}

}  // namespace qorel
