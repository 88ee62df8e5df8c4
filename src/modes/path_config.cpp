#include "modes/path_config.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "encoding/utf8.h"
#include "modes/book_lock.h"

namespace qorel {
namespace {

using config_json = nlohmann::ordered_json;

void append_escape(std::string& out, unsigned unit) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", unit);
  out += buffer;
}

// The file's format: one line, ", " between members and ": " after keys, every character
// beyond ASCII, and every control character, as a JSON escape of four hex digits.
std::string serialise(const config_json& value) {
  if (value.is_string()) return ascii_json_string(value.get_ref<const std::string&>());
  if (value.is_object() || value.is_array()) {
    const bool object = value.is_object();
    std::string out(1, object ? '{' : '[');
    bool first = true;
    // `ordered_json` keeps insertion order, so an unchanged member stays in its place on a
    // rewrite. Only objects have keys; asking an array's iterator for one would throw.
    for (auto member = value.begin(); member != value.end(); ++member) {
      if (!first) out += ", ";
      first = false;
      if (object) out += ascii_json_string(member.key()) + ": ";
      out += serialise(member.value());
    }
    out += object ? '}' : ']';
    return out;
  }
  return value.dump();
}

// Far deeper than any config.json the program writes (two levels). A deeper file is broken:
// copying and writing a value recurses once per level, and 20,000 levels overflow the stack.
constexpr int max_config_depth = 64;

// Counts open brackets outside strings, so a folder named "[x]" adds no depth. It does not check
// that brackets match: that is left to the parser.
bool nests_too_deep(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      // The 64th open level still passes, the 65th ends the scan.
      if (++depth > max_config_depth) return true;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return false;
}

// The whole file, or nothing when it does not exist. Throws `broken_config`, and `file_error`
// when the file cannot be read at all (a folder in its place): the folders it remembers are
// unknown then, and a job must not go elsewhere on a guess.
std::optional<config_json> read_config(const fs::path& config_path) {
  std::error_code error;
  if (!fs::exists(config_path, error)) return std::nullopt;
  std::string text;
  try {
    text = read_small_file(config_path);
  } catch (const file_too_large& failure) {
    // Far beyond any file the program writes: broken like one that is no JSON.
    throw broken_config(failure.what());
  }
  if (nests_too_deep(text)) throw broken_config("嵌套层数过多");
  config_json config = config_json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (config.is_discarded()) throw broken_config("不是有效的JSON");
  if (!config.is_object()) throw broken_config("不是JSON对象");
  auto paths = config.find("path");
  if (paths == config.end()) throw broken_config("缺少\"path\"");
  if (!paths->is_object()) throw broken_config("\"path\"不是JSON对象");
  return config;
}

}  // namespace

std::string ascii_json_string(std::string_view utf8) {
  if (utf8::sanitize(utf8) != utf8) throw file_error("路径不是有效的UTF-8文本");
  std::string out = "\"";
  for (char32_t c : utf8::code_points(utf8)) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20 || (c >= 0x80 && c < 0x10000)) {
          append_escape(out, static_cast<unsigned>(c));
        } else if (c >= 0x10000) {
          const char32_t offset = c - 0x10000;
          append_escape(out, 0xD800 + static_cast<unsigned>(offset >> 10));
          append_escape(out, 0xDC00 + static_cast<unsigned>(offset & 0x3FF));
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::optional<std::string> remembered_folder(const fs::path& config_path,
                                             std::string_view mode_key) {
  auto config = read_config(config_path);
  if (!config) return std::nullopt;
  // Indexing a const object by a key it lacks is undefined; `read_config` has already made sure
  // that "path" is there and is an object.
  const config_json& paths = (*config)["path"];
  auto folder = paths.find(std::string(mode_key));
  if (folder == paths.end()) return std::nullopt;
  if (!folder->is_string()) throw broken_config("保存路径不是文本");
  return folder->get<std::string>();
}

bool remember_folder(const fs::path& config_path, std::string_view mode_key,
                     const std::string& folder) {
  // Another run may remember its own folder meanwhile: read and written back under the data
  // folder's lock, so that neither write is built on a read older than the other's.
  const shared_file_hold hold = hold_shared_file(config_path);
  config_json config;
  bool replaced_broken = false;
  try {
    config =
        read_config(config_path).value_or(config_json::object({{"path", config_json::object()}}));
  } catch (const broken_config&) {
    config = config_json::object({{"path", config_json::object()}});
    replaced_broken = true;
  }
  config["path"][std::string(mode_key)] = folder;
  write_text(config_path, serialise(config));
  return replaced_broken;
}

}  // namespace qorel
