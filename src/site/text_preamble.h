#pragma once
// The header block at the top of every text book and of the summary file "简介.txt".

#include <string>
#include <string_view>

namespace qorel {

// "如果需要小说更新，请勿修改文件名", four lines that credit the tool (its author, the source
// repository, its mirror and the contact address, as built in: site/project_links.h), an empty
// line, then `title`, `info` and `intro` as given; every line, the last included, ends with LF.
std::string text_preamble(std::string_view title, std::string_view info, std::string_view intro);

}  // namespace qorel
