#include "site/text_helpers.h"

#include <array>
#include <cctype>
#include <system_error>
#include <vector>

#include "encoding/utf8.h"
#include "platform/charset.h"
#include "platform/files.h"
#include "site/markup_removal.h"

namespace qorel {
namespace {

std::string_view look_alike(char c, file_name_rules rules) {
  switch (c) {
    case '/':
      return "\xEF\xBC\x8F";  // ／
    case ':':
      return "\xEF\xBC\x9A";  // ：
    case '*':
      return "\xEF\xBC\x8A";  // ＊
    case '?':
      return "\xEF\xBC\x9F";  // ？
    case '"':
      return "\xE2\x80\x9C";  // “
    case '<':
      return "\xEF\xBC\x9C";  // ＜
    case '>':
      return "\xEF\xBC\x9E";  // ＞
    case '|':
      return "\xEF\xBD\x9C";  // ｜
    case '\\':
      if (rules == file_name_rules::windows) return "\xEF\xBC\xBC";  // ＼
      return {};
    default:
      return {};
  }
}

bool is_c0_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// U+0080..U+009F, written in UTF-8 as C2 80..C2 9F.
bool is_c1_control_at(std::string_view text, std::size_t i) {
  return i + 1 < text.size() && static_cast<unsigned char>(text[i]) == 0xC2 &&
         static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
         static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

bool is_device_name(std::string_view name) {
  std::string base(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
  for (auto device : plain)
    if (base == device) return true;
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
         base[3] >= '1' && base[3] <= '9';
}

}  // namespace

std::string rename(std::string_view title, file_name_rules rules) {
  // Bad bytes become U+FFFD first: dropping a control byte between two bad bytes could
  // otherwise join them into a control character, and a second pass would change the name.
  const std::string repaired = utf8::sanitize(title);
  const std::string_view name = repaired;
  std::string result;
  result.reserve(name.size() + 8);
  for (std::size_t i = 0; i < name.size(); ++i) {
    auto c = static_cast<unsigned char>(name[i]);
    if (is_c0_control(c)) continue;
    if (is_c1_control_at(name, i)) {
      ++i;
      continue;
    }
    if (auto replacement = look_alike(name[i], rules); !replacement.empty()) {
      result += replacement;
    } else {
      result += name[i];
    }
  }
  // Names that would mean this folder or the one above keep their dots behind a "_", so that
  // two such titles do not end up under one name.
  // (A character, not "_": GCC 12 warns about inserting a literal, -Wrestrict, a false alarm.)
  if (result.empty() || result == "." || result == "..") result.insert(result.begin(), '_');
  if (rules == file_name_rules::windows) {
    if (is_device_name(result)) result.insert(result.begin(), '_');
    if (result.back() == '.' || result.back() == ' ') result += '_';
  }
  return result;
}

std::string fix_publisher(std::string_view text) {
  // Each removal "start.*?end", in this order: a removal may join the pieces of a later one.
  struct removal {
    std::string_view start;
    std::string_view end;
  };
  static constexpr std::array<removal, 9> removals = {{
      {"<p class=\"", "\">"},
      {"<!--?xml", ">"},
      {"<link ", "/>"},
      {"<meta ", "/>"},
      {"<h1 ", ">"},
      {"<br/>", ""},
      {"<!DOCTYPE html ", ">"},
      {"<span ", ">"},
      {"<html ", ">"},
  }};
  std::string result(text);
  for (const removal& step : removals) {
    if (result.find(step.start) == std::string::npos) continue;
    result = remove_spans(result, step.start, step.end);
  }
  return result;
}

std::string asset_path(std::string_view relative_path) {
#ifdef QOREL_ASSET_INSTALL_DIR
  const fs::path configured = to_path(QOREL_ASSET_INSTALL_DIR);
#else
  const fs::path configured;
#endif
  // The folder `assets` beside the executable (the Windows zip), then `../share/qorel`, then the
  // share folder the build was configured for; else the working folder's `assets`.
  const fs::path installed = installed_data_folder("assets", "qorel", configured, "stylesheet.css");
  if (!installed.empty()) return path_string(installed / to_path(relative_path));
  std::error_code ignored;
  return path_string(fs::current_path(ignored) / "assets" / to_path(relative_path));
}

}  // namespace qorel
