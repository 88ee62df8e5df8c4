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

// The run's one converter of conversion `name`, with the dictionaries of
// chinese_script_dictionary_folder(): made at the first call and kept until the program ends, so
// that every book and update of a run (a batch, a folder of books) shares its dictionaries.
// Throws unknown_chinese_script_conversion.
const chinese_script_converter& run_chinese_script_converter(std::string_view name);

// The language tag of a book in the script `name` converts to: "zh-Hant", "zh-TW", "zh-HK" or
// "zh-Hans"; empty for "none" (the book keeps the site's own).
std::string_view chinese_script_language(std::string_view name);

// Whether `name` converts to Traditional characters.
bool converts_to_traditional(std::string_view name);

// Whether the encoding `encoding` (a name of the encoding list) holds Traditional characters
// only: big5, cp950, big5hkscs.
bool is_traditional_encoding(std::string_view encoding);

}  // namespace qorel
