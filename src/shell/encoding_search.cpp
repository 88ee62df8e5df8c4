#include "shell/encoding_search.h"

#include <algorithm>
#include <optional>

#include "encoding/encode.h"
#include "platform/console.h"
#include "shell/answers.h"
#include "shell/similarity.h"

namespace qorel {
namespace {

// The query lower-cased as a whole Unicode lower-casing would: besides A-Z only the Kelvin sign
// and the dotted capital I lower to something that can meet the ASCII names.
std::u32string lowered(std::u32string_view text) {
  std::u32string out;
  for (char32_t c : text) {
    if (c >= U'A' && c <= U'Z') {
      out.push_back(c - U'A' + U'a');
    } else if (c == 0x212A) {
      out.push_back(U'k');
    } else if (c == 0x130) {
      out += U"i\u0307";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// `name` as the codec lookup compares it: lower case, each run of separators one "_", none at
// either end.
std::string lookup_key(std::string_view name) {
  std::string key;
  bool separated = false;
  for (const char c : name) {
    if (c == '-' || c == '_' || c == ' ') {
      separated = true;
      continue;
    }
    if (separated && !key.empty()) key += '_';
    separated = false;
    key += c;
  }
  return lower_ascii(key);
}

struct candidate {
  similarity ratio;
  std::string_view name;
};

}  // namespace

std::vector<std::string_view> similar_encodings(std::string_view query) {
  const std::u32string typed = lowered(code_points(query));
  std::vector<candidate> kept;
  for (std::string_view name : offered_encodings()) {
    const similarity ratio = similarity_of(code_points(name), typed);
    if (ratio.at_least(3, 5)) kept.push_back({ratio, name});
  }
  std::stable_sort(kept.begin(), kept.end(), [](const candidate& x, const candidate& y) {
    if (int c = x.ratio.compare(y.ratio)) return c > 0;
    return x.name > y.name;  // ASCII names: byte order is code-point order
  });
  std::vector<std::string_view> best;
  for (std::size_t i = 0; i < kept.size() && i < 3; ++i) best.push_back(kept[i].name);
  return best;
}

std::optional<std::string_view> offered_encoding_named(std::string_view typed) {
  const auto& names = offered_encodings();
  if (const auto exact = std::find(names.begin(), names.end(), typed); exact != names.end())
    return *exact;
  // Two entries may differ only in their separators ("latin-1", "latin_1"): the one whose
  // separators were typed is the one meant.
  const std::string key = lookup_key(typed);
  if (key.empty()) return std::nullopt;
  std::optional<std::string_view> found;
  for (std::string_view name : names) {
    if (lookup_key(name) != key) continue;
    if (lower_ascii(name) == lower_ascii(typed)) return name;
    if (!found) found = name;
  }
  return found;
}

std::string get_more_encoding() {
  for (;;) {
    const std::string typed = read_line("请输入你想要搜索的编码：");
    const std::vector<std::string_view> listed = similar_encodings(typed);
    print("以下是与你的搜索内容相似的编码：");
    for (std::size_t i = 0; i < listed.size(); ++i) {
      print(std::to_string(i + 1) + ". " + std::string(listed[i]));
    }
    for (;;) {
      const std::string answer = read_line("请选择一个编码, 输入r以重新搜索：");
      if (answer == "r") {
        clear_screen();
        break;
      }
      if (auto chosen = numbered_choice(answer, listed.size())) {
        std::string name(listed[*chosen - 1]);
        print("你选择的编码是：" + name);
        return name;
      }
      print("输入无效，请重新输入。");
    }
  }
}

}  // namespace qorel
