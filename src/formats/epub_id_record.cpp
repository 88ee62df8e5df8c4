/*
 * Writes and reads the one-line YAML record holding a book id, remembering whether the id was
 * quoted so that a rewrite can keep its form.
 */
#include "formats/epub_id_record.h"

#include <yaml-cpp/yaml.h>

#include "encoding/utf8.h"

namespace qorel {

std::string id_record_text(std::string_view book_id, bool as_number) {
  if (as_number) return "qrid: " + std::string(book_id) + "\n";
  std::string quoted;
  for (char c : book_id) {
    quoted += c;
    // Inside single quotes YAML writes a quote twice: a'b becomes 'a''b'.
    if (c == '\'') quoted += '\'';
  }
  return "qrid: '" + quoted + "'\n";
}

book_id_record read_id_record(const std::string& bytes) {
  YAML::Node record = YAML::Load(bytes);
  if (!record.IsMap()) throw id_record_error("metadata.yaml 不是 YAML 映射");
  YAML::Node value = record["qrid"];
  if (!value.IsDefined() || !value.IsScalar()) throw id_record_error("metadata.yaml 缺少 qrid");
  // yaml-cpp tags a plain scalar "?" and a quoted one "!".
  book_id_record id{value.Scalar(), value.Tag() == "?"};
  // The id goes into a page address: only digits may do that.
  if (!is_decimal_digits(id.id))
    throw id_record_error("metadata.yaml 中的 qrid 不是书号: " + id.id);
  return id;
}

}  // namespace qorel
