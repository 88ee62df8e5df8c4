/*
 * Checks an OpenCC configuration and the dictionaries it names, throwing
 * chinese_script_dictionary_error at the first problem. File names are collected from the
 * configuration's segmentation and conversion chain, and each file is then read from the
 * configuration's own folder. An .ocd2 file is walked from front to back: header, marisa key
 * index, two counts, the value text, then the value lengths of each entry. Everything after the
 * index goes through a bounded reader, so a file that ends early there is reported as incomplete.
 */
#include "encoding/chinese_script_dictionary.h"

#include <marisa.h>
#include <marisa/iostream.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "encoding/chinese_script.h"
#include "platform/files.h"

namespace qorel {

namespace {

// The start of every .ocd2 file, before the marisa trie of its keys.
constexpr std::string_view ocd2_header = "OPENCC_MARISA_0.2.5";

// Never returns, so callers can use it as a guard and rely on the tested condition afterwards.
[[noreturn]] void damaged(std::string_view file_name, std::string_view why) {
  throw chinese_script_dictionary_error("简繁转换词典已损坏：" + std::string(file_name) + "（" +
                                        std::string(why) + "）");
}

// Little-endian integers, as OpenCC writes them, read with a bound.
class reader {
 public:
  reader(std::string_view bytes, std::string_view file_name) : bytes_(bytes), name_(file_name) {}

  template <typename Integer>
  Integer integer() {
    // at_ never passes the end, so this subtraction cannot wrap, whereas adding the length to at_
    // could.
    if (bytes_.size() - at_ < sizeof(Integer)) damaged(name_, "文件不完整");
    Integer value = 0;
    // The bytes 02 01 read as 16 bits give 0x02 + (0x01 << 8) = 258. The cast to unsigned char
    // keeps bytes from 0x80 up from being sign-extended.
    for (std::size_t k = 0; k < sizeof(Integer); ++k)
      value |= static_cast<Integer>(static_cast<unsigned char>(bytes_[at_ + k])) << (8 * k);
    at_ += sizeof(Integer);
    return value;
  }

  std::string_view take(std::size_t length) {
    if (bytes_.size() - at_ < length) damaged(name_, "文件不完整");
    // A view into the caller's buffer, not a copy: it is valid only as long as that buffer.
    const std::string_view part = bytes_.substr(at_, length);
    at_ += length;
    return part;
  }

 private:
  std::string_view bytes_;
  std::string_view name_;
  std::size_t at_ = 0;
};

// The dictionary files a configuration's dictionary entry names, groups opened.
void collect_files(const nlohmann::json& dict, std::vector<std::string>& files) {
  // Entries of an unexpected shape add nothing and raise no error here; the caller rejects a
  // configuration that yields no files at all.
  if (!dict.is_object()) return;
  if (const auto file = dict.find("file"); file != dict.end() && file->is_string())
    files.push_back(file->get<std::string>());
  if (const auto dicts = dict.find("dicts"); dicts != dict.end() && dicts->is_array())
    for (const auto& inner : *dicts) collect_files(inner, files);
}

std::vector<std::string> dictionary_files(const nlohmann::json& configuration) {
  // Files keep the order of the configuration, and one named in several places is listed, and
  // later checked, each time.
  std::vector<std::string> files;
  if (const auto segmentation = configuration.find("segmentation");
      segmentation != configuration.end() && segmentation->is_object())
    if (const auto dict = segmentation->find("dict"); dict != segmentation->end())
      collect_files(*dict, files);
  if (const auto chain = configuration.find("conversion_chain");
      chain != configuration.end() && chain->is_array())
    for (const auto& step : *chain)
      if (step.is_object())
        if (const auto dict = step.find("dict"); dict != step.end()) collect_files(*dict, files);
  return files;
}

std::string read_dictionary_file(const std::filesystem::path& path) {
  // With an error code, a failed lookup returns false and is reported as a missing dictionary
  // instead of throwing filesystem_error.
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored))
    throw chinese_script_dictionary_error("找不到简繁转换词典：" + path_string(path));
  try {
    return read_file(path);
  } catch (const file_error& e) {
    throw chinese_script_dictionary_error(std::string("简繁转换词典无法读取：") + e.what());
  }
}

}  // namespace

void check_ocd2_dictionary(std::string_view bytes, std::string_view file_name) {
  if (!bytes.starts_with(ocd2_header)) damaged(file_name, "不是 OpenCC 词典");
  bytes.remove_prefix(ocd2_header.size());
  marisa::Trie keys;
  try {
    std::istringstream stream{std::string(bytes)};
    marisa::read(stream, &keys);
  } catch (const std::exception&) {
    damaged(file_name, "词条索引无效");
  }
  // The stream read its own copy, so bytes still starts at the trie, and io_size() is the distance
  // to the counts behind it.
  reader values(bytes.substr(keys.io_size()), file_name);
  const auto entries = values.integer<std::uint32_t>();
  const auto value_bytes = values.integer<std::uint32_t>();
  const std::string_view text = values.take(value_bytes);
  // Each key's id indexes the entries; each value is a NUL-terminated string of the text.
  if (keys.num_keys() != entries) damaged(file_name, "词条数不符");
  std::size_t offset = 0;
  for (std::uint32_t i = 0; i < entries; ++i) {
    const auto count = values.integer<std::uint16_t>();
    for (std::uint16_t j = 0; j < count; ++j) {
      const auto length = values.integer<std::uint16_t>();
      // The order matters: a zero length would index before the value, and the bound must hold
      // before the last byte is read. With a text of 5 bytes, lengths 3 and 2 move offset from 0
      // to 3 to 5, and any further value is refused.
      if (length == 0 || text.size() - offset < length || text[offset + length - 1] != '\0')
        damaged(file_name, "词条内容越界");
      offset += length;
    }
  }
}

void check_chinese_script_dictionaries(const std::filesystem::path& configuration) {
  const std::string name = path_string(configuration.filename());
  // With exceptions turned off, a syntax error yields a discarded value, tested below.
  nlohmann::json parsed =
      nlohmann::json::parse(read_dictionary_file(configuration), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) damaged(name, "配置不是有效的 JSON");
  const std::vector<std::string> files = dictionary_files(parsed);
  if (files.empty()) damaged(name, "配置未列出词典");
  for (const std::string& file : files) {
    // A bare file name beside the configuration: no path of the file's own choosing.
    const std::filesystem::path relative = to_path(file);
    // A bare name equals its own filename(). For "../STPhrases.ocd2" that is "STPhrases.ocd2",
    // which differs, so the entry is refused.
    if (relative.empty() || relative != relative.filename()) damaged(name, "词典路径无效：" + file);
    const std::filesystem::path path = configuration.parent_path() / relative;
    const std::string bytes = read_dictionary_file(path);
    // Files with another extension only have to exist and be readable.
    if (relative.extension() == ".ocd2") check_ocd2_dictionary(bytes, path_string(path));
  }
}

}  // namespace qorel
