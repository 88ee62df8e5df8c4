#include "formats/reader_settings.h"

#include <nlohmann/json.hpp>
#include <system_error>

#include "encoding/chinese_script.h"

namespace qorel {
namespace {

using json = nlohmann::ordered_json;

constexpr const char* convert_key = "convert";

// The file's object; an empty object when there is no file.
json read_object(const fs::path& path) {
  std::error_code error;
  if (!fs::exists(system_path(path), error)) return json::object();
  const std::string text = read_small_file(path);
  json parsed = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object())
    throw reader_settings_error("设置文件已损坏（不是 JSON 对象）：" + path_string(path));
  return parsed;
}

}  // namespace

fs::path reader_settings_path(const fs::path& data_folder) { return data_folder / "settings.json"; }

reader_settings read_reader_settings(const fs::path& data_folder) {
  const fs::path path = reader_settings_path(data_folder);
  const json object = read_object(path);
  reader_settings settings;
  if (const auto found = object.find(convert_key); found != object.end()) {
    if (!found->is_string() || !is_chinese_script_conversion(found->get<std::string>()))
      throw reader_settings_error("设置文件中的简繁转换方式无法识别：" + found->dump() + "（" +
                                  path_string(path) + "）");
    settings.convert = found->get<std::string>();
  }
  return settings;
}

void write_reader_conversion(const fs::path& data_folder, const std::string& convert) {
  const fs::path path = reader_settings_path(data_folder);
  json object = read_object(path);
  object[convert_key] = convert;
  write_text(path, object.dump(2) + "\n");
}

}  // namespace qorel
