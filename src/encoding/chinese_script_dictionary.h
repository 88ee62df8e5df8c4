#pragma once
// The check of OpenCC's dictionaries before OpenCC reads them: OpenCC trusts the offsets and
// counts inside a dictionary file, so a damaged one would make it read past its buffers.

#include <filesystem>
#include <string_view>

namespace qorel {

// Checks the configuration file (e.g. s2t.json) and every dictionary it names, beside it:
// each must exist, and each .ocd2 file must be whole and consistent. Throws
// chinese_script_dictionary_error naming the file at fault.
void check_chinese_script_dictionaries(const std::filesystem::path& configuration);

// Checks the contents of one .ocd2 dictionary; `file_name` is for the message.
void check_ocd2_dictionary(std::string_view bytes, std::string_view file_name);

}  // namespace qorel
