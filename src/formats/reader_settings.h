#pragma once
// The reader's settings for the dialogue, kept in "settings.json" in the data folder beside
// config.json (which holds only the remembered folders, in its own format): the conversion
// between Simplified and Traditional characters that every download of the dialogue applies.
// Set with `qorel config`, read at every download, so a change takes effect at the next one.

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/files.h"

namespace qorel {

struct reader_settings {
  std::string convert = "none";  // a name of chinese_script_conversions()
};

// The settings file is damaged or holds a value this version cannot use; what() says which, in
// Chinese.
struct reader_settings_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

fs::path reader_settings_path(const fs::path& data_folder);

// The settings in `data_folder`; the defaults when there is no file. Throws
// reader_settings_error for a damaged file or an unknown conversion, file_error when it cannot
// be read.
reader_settings read_reader_settings(const fs::path& data_folder);

// Sets the conversion, keeping whatever else the file holds (a later version's settings).
// Throws reader_settings_error when the present file is damaged (it is left as it is), and
// file_error when it cannot be written.
void write_reader_conversion(const fs::path& data_folder, const std::string& convert);

}  // namespace qorel
