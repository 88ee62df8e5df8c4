#include "shell/encoding_search.h"

#include <algorithm>
#include <optional>

#include "platform/console.h"
#include "shell/answers.h"
#include "shell/similarity.h"

namespace qorel {

const std::array<std::string_view, 91> encodings = {
    "utf-8",
    "ascii",
    "latin-1",
    "iso-8859-1",
    "utf-16",
    "utf-16-le",
    "utf-16-be",
    "utf-32",
    "utf-32-le",
    "utf-32-be",
    "cp1252",
    "cp437",
    "cp850",
    "cp866",
    "cp932",
    "cp949",
    "cp950",
    "koi8-r",
    "koi8-u",
    "macroman",
    "macintosh",
    "gb2312",
    "gbk",
    "gb18030",
    "big5",
    "big5hkscs",
    "shift_jis",
    "euc_jp",
    "euc_kr",
    "iso2022_jp",
    "iso2022_jp_1",
    "iso2022_jp_2",
    "iso2022_jp_2004",
    "iso2022_jp_3",
    "iso2022_jp_ext",
    "shift_jis_2004",
    "shift_jisx0213",
    "euc_jis_2004",
    "euc_jisx0213",
    "latin_1",
    "iso8859_2",
    "iso8859_3",
    "iso8859_4",
    "iso8859_5",
    "iso8859_6",
    "iso8859_7",
    "iso8859_8",
    "iso8859_9",
    "iso8859_10",
    "iso8859_13",
    "iso8859_14",
    "iso8859_15",
    "iso8859_16",
    "cp500",
    "cp720",
    "cp737",
    "cp775",
    "cp852",
    "cp855",
    "cp857",
    "cp858",
    "cp860",
    "cp861",
    "cp862",
    "cp863",
    "cp864",
    "cp865",
    "cp869",
    "cp874",
    "cp875",
    "cp1006",
    "cp1026",
    "cp1140",
    "cp1250",
    "cp1251",
    "cp1253",
    "cp1254",
    "cp1255",
    "cp1256",
    "cp1257",
    "cp1258",
    "cp65001",
    "hz",
    "iso2022_jp_2004",
    "iso2022_kr",
    "iso8859_11",
    "iso8859_16",
    "johab",
    "ptcp154",
    "utf_7",
    "utf_8_sig",
};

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

struct candidate {
  similarity ratio;
  std::string_view name;
};

}  // namespace

std::vector<std::string_view> similar_encodings(std::string_view query) {
  const std::u32string typed = lowered(code_points(query));
  std::vector<candidate> kept;
  for (std::string_view name : encodings) {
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
        const std::string name(listed[*chosen - 1]);
        print("你选择的编码是：" + name);
        return name;
      }
      print("输入无效，请重新输入。");
    }
  }
}

}  // namespace qorel
