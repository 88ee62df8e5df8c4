#pragma once
// The header block at the top of every text book and of the summary file "简介.txt".

#include <array>
#include <string>
#include <string_view>

namespace qorel {

// The four lines that credit the tool, below the first line of the preamble.
extern const std::array<std::string_view, 4> attribution_lines;

// "如果需要小说更新，请勿修改文件名", the attribution lines, an empty line, then `title`, `info`
// and `intro` as given; every line, the last included, ends with LF.
std::string text_preamble(std::string_view title, std::string_view info, std::string_view intro);

}  // namespace qorel
