#include "formats/epub_id_record.h"

#include <yaml-cpp/yaml.h>

#include "encoding/utf8.h"

namespace qorel {

namespace {

// `text` as a single-quoted YAML scalar.
std::string quoted(std::string_view text) {
  std::string scalar = "'";
  for (char c : text) {
    scalar += c;
    if (c == '\'') scalar += '\'';
  }
  return scalar + "'";
}

recorded_options read_options(const YAML::Node& node) {
  recorded_options options;
  if (!node.IsDefined()) return options;
  if (!node.IsMap()) throw id_record_error("metadata.yaml 中的 options 不是映射");
  for (const auto& option : node) {
    if (!option.first.IsScalar() || !option.second.IsScalar())
      throw id_record_error("metadata.yaml 中的 options 无法读取");
    options[option.first.Scalar()] = option.second.Scalar();
  }
  return options;
}

}  // namespace

std::string id_record_text(std::string_view book_id, bool as_number,
                           const recorded_options& options) {
  std::string text = "qrid: " + (as_number ? std::string(book_id) : quoted(book_id)) + "\n";
  if (options.empty()) return text;
  // The emitter escapes what a value may hold in double quotes.
  YAML::Emitter block;
  block << YAML::BeginMap << YAML::Key << "options" << YAML::Value << YAML::BeginMap;
  for (const auto& [name, value] : options)
    block << YAML::Key << YAML::DoubleQuoted << name << YAML::Value << YAML::DoubleQuoted << value;
  block << YAML::EndMap << YAML::EndMap;
  return text + block.c_str() + "\n";
}

book_id_record read_id_record(const std::string& bytes) {
  YAML::Node record;
  try {
    record = YAML::Load(bytes);
  } catch (const YAML::Exception& failure) {  // also a nesting too deep to follow
    throw id_record_error("metadata.yaml 无法读取（不是有效的YAML，书籍可能已损坏）",
                          failure.what());
  }
  if (!record.IsMap()) throw id_record_error("metadata.yaml 不是 YAML 映射");
  YAML::Node value = record["qrid"];
  if (!value.IsDefined() || !value.IsScalar()) throw id_record_error("metadata.yaml 缺少 qrid");
  book_id_record id{value.Scalar(), value.Tag() == "?", {}};
  // The id goes into a page address: only digits may do that.
  if (!is_decimal_digits(id.id))
    throw id_record_error("metadata.yaml 中的 qrid 不是书号: " + id.id);
  id.options = read_options(record["options"]);
  return id;
}

}  // namespace qorel
