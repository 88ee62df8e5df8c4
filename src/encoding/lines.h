#pragma once
// The lines of a text file.

#include <string_view>
#include <vector>

namespace qorel {

// The lines of `text`, split at CR LF, LF or CR as a text file is read; a line break after the
// last line opens no further line.
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace qorel
