/*
 * Converts UTF-8 text between Chinese scripts by handing its valid runs to an OpenCC converter and
 * copying everything else through. A fixed table of names decides what counts as a conversion, and
 * both the converter's constructor and the per-run lookup refuse other names. The OpenCC object
 * behind a converter is built on first use, under a lock and after its dictionary files pass their
 * check, then reused. The per-run lookup keeps its converters in a static map, so the references
 * it returns outlive the call.
 */
#include "encoding/chinese_script.h"

#include <SimpleConverter.hpp>
#include <algorithm>
#include <array>
#include <exception>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "encoding/chinese_script_dictionary.h"
#include "encoding/utf8.h"
#include "platform/files.h"

namespace qorel {

namespace {

constexpr std::array<chinese_script_conversion, 11> conversions = {{
    {"s2t", "简体→繁体"},
    {"s2tw", "简体→繁体（台湾）"},
    {"s2twp", "简体→繁体（台湾，含台湾常用词汇）"},
    {"s2hk", "简体→繁体（香港）"},
    {"t2s", "繁体→简体"},
    {"tw2s", "繁体（台湾）→简体"},
    {"tw2sp", "繁体（台湾）→简体（含大陆常用词汇）"},
    {"hk2s", "繁体（香港）→简体"},
    {"t2tw", "繁体→繁体（台湾）"},
    {"t2hk", "繁体→繁体（香港）"},
    {"none", "不转换"},
}};

constexpr std::string_view identity = "none";

// OpenCC stops at a NUL and throws on bytes that are not UTF-8: it is handed only the runs
// between them.
bool convertible(std::string_view text, std::size_t i, std::size_t& length) {
  const utf8::step step = utf8::decode(text, i);
  // Set for both outcomes, so the caller can step over a rejected sequence too.
  length = step.length;
  return step.valid && step.code_point != 0;
}

}  // namespace

std::span<const chinese_script_conversion> chinese_script_conversions() { return conversions; }

bool is_chinese_script_conversion(std::string_view name) {
  // Relies on each table row having a description, since an empty one means the name was not
  // found.
  return !chinese_script_description(name).empty();
}

std::string_view chinese_script_description(std::string_view name) {
  const auto* found = std::find_if(conversions.begin(), conversions.end(),
                                   [name](const auto& c) { return c.name == name; });
  return found == conversions.end() ? std::string_view() : found->description;
}

fs::path chinese_script_dictionary_folder() {
#ifdef QOREL_OPENCC_DATA_DIR
  const fs::path configured = to_path(QOREL_OPENCC_DATA_DIR);
#else
  const fs::path configured;
#endif
  return installed_data_folder("opencc", "opencc", configured, "s2t.json");
}

chinese_script_converter::chinese_script_converter(std::string_view name,
                                                   fs::path dictionary_folder)
    : name_(name), folder_(std::move(dictionary_folder)) {
  // Only the name is checked here. The folder is first touched by load or convert, so a wrong one
  // is reported there.
  if (!is_chinese_script_conversion(name))
    throw unknown_chinese_script_conversion("未知的简繁转换方式：" + std::string(name));
}

// Defined where SimpleConverter is complete: the header only forward-declares it, and unique_ptr
// needs the full type to delete it.
chinese_script_converter::~chinese_script_converter() = default;

void chinese_script_converter::load() const {
  if (name_ != identity) (void)loaded();
}

const opencc::SimpleConverter& chinese_script_converter::loaded() const {
  // Held through the check and the read, so threads arriving together build one converter. The
  // returned reference stays valid after unlocking because converter_ is never replaced once set.
  const std::lock_guard lock(loading_);
  if (!converter_) {
    const fs::path configuration = folder_ / to_path(name_ + ".json");
    // OpenCC trusts the insides of its files: they are checked before it reads them.
    check_chinese_script_dictionaries(configuration);
    // A failure leaves converter_ null, so the next call tries again.
    try {
      converter_ = std::make_unique<const opencc::SimpleConverter>(path_string(configuration));
    } catch (const std::exception& e) {
      throw chinese_script_dictionary_error("简繁转换词典无法读取：" + path_string(configuration) +
                                            "（" + e.what() + "）");
    }
  }
  return *converter_;
}

std::string chinese_script_converter::convert(std::string_view text) const {
  if (name_ == identity) return std::string(text);
  const opencc::SimpleConverter& converter = loaded();
  std::string result;
  result.reserve(text.size() + text.size() / 8);
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t length = 0;
    // For "头发", a NUL and "后来" (13 bytes), bytes 0 to 5 are converted, byte 6 is copied, and bytes
    // 7 to 12 are converted as a separate run.
    const std::size_t start = i;
    while (i < text.size() && convertible(text, i, length)) i += length;
    if (i > start) result += converter.Convert(std::string(text.substr(start, i - start)));
    while (i < text.size() && !convertible(text, i, length)) {
      result.append(text.substr(i, length));
      i += length;
    }
  }
  return result;
}

const chinese_script_converter& run_chinese_script_converter(std::string_view name) {
  if (!is_chinese_script_conversion(name))
    throw unknown_chinese_script_conversion("未知的简繁转换方式：" + std::string(name));
  // Loaded dictionaries are a fact of the installation, like the assets: one set per run.
  static std::mutex guard;
  // The transparent comparator lets find take a string_view without building a string.
  static std::map<std::string, std::unique_ptr<const chinese_script_converter>, std::less<>> made;
  const std::lock_guard lock(guard);
  auto found = made.find(name);
  if (found == made.end()) {
    // Constructing reads no dictionaries. That happens later under the converter's own lock, so a
    // slow load does not hold up requests for other conversions.
    found = made.emplace(std::string(name), std::make_unique<const chinese_script_converter>(
                                                name, chinese_script_dictionary_folder()))
                .first;
  }
  return *found->second;
}

std::string_view chinese_script_language(std::string_view name) {
  if (name == "s2t") return "zh-Hant";
  if (name == "s2tw" || name == "s2twp" || name == "t2tw") return "zh-TW";
  if (name == "s2hk" || name == "t2hk") return "zh-HK";
  if (name == "t2s" || name == "tw2s" || name == "tw2sp" || name == "hk2s") return "zh-Hans";
  return {};
}

bool is_traditional_encoding(std::string_view encoding) {
  return encoding == "big5" || encoding == "cp950" || encoding == "big5hkscs";
}

bool converts_to_traditional(std::string_view name) {
  const std::string_view language = chinese_script_language(name);
  // "none" and unknown names have an empty tag and so give false.
  return !language.empty() && language != "zh-Hans";
}

}  // namespace qorel
