#pragma once
// Conversion between Simplified and Traditional Chinese script, with OpenCC's dictionaries.
// A conversion is named as OpenCC names its configurations ("s2t", "tw2sp", ...); "none"
// leaves the text as it is.

#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace opencc {
class SimpleConverter;
}

namespace qorel {

namespace fs = std::filesystem;

struct chinese_script_conversion {
  std::string_view name;
  std::string_view description;  // for messages, e.g. "简体→繁体（台湾）"
};

// Every conversion the program offers, "none" last.
std::span<const chinese_script_conversion> chinese_script_conversions();

bool is_chinese_script_conversion(std::string_view name);

// The description of `name`; empty when it names no conversion.
std::string_view chinese_script_description(std::string_view name);

// The name is none of chinese_script_conversions().
struct unknown_chinese_script_conversion : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// The dictionaries of a conversion are missing, unreadable or damaged; what() says which file,
// in Chinese.
struct chinese_script_dictionary_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The folder holding OpenCC's configurations (s2t.json, ...) and dictionaries (.ocd2), found as
// the program's assets are: `opencc` beside the executable (the Windows zip), `../share/opencc`
// from its folder (an installation under a prefix), then the system's OpenCC data folder the
// build was configured with. Empty when none holds them.
fs::path chinese_script_dictionary_folder();

// One conversion, made once per run: the dictionaries are read at the first conversion (or
// `load`) and kept, never once per chapter. Safe to use from several threads.
class chinese_script_converter {
 public:
  // Throws unknown_chinese_script_conversion for a name that is no conversion.
  chinese_script_converter(std::string_view name, fs::path dictionary_folder);
  ~chinese_script_converter();
  chinese_script_converter(const chinese_script_converter&) = delete;
  chinese_script_converter& operator=(const chinese_script_converter&) = delete;

  std::string_view name() const { return name_; }

  // Reads the dictionaries now, so that a missing one is reported before any work starts.
  // Throws chinese_script_dictionary_error.
  void load() const;

  // `text` (UTF-8) in the other script. Bytes that are not UTF-8 and NUL characters are kept
  // as they are, and the text around them converted. Throws chinese_script_dictionary_error.
  std::string convert(std::string_view text) const;

 private:
  const opencc::SimpleConverter& loaded() const;

  std::string name_;
  fs::path folder_;
  mutable std::mutex loading_;
  mutable std::unique_ptr<const opencc::SimpleConverter> converter_;
};

}  // namespace qorel
