#include "shell/command_line.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "encoding/chinese_script.h"
#include "encoding/encode.h"
#include "encoding/utf8.h"
#include "modes/mode_table.h"
#include "shell/encoding_search.h"
#include "site/book_reference.h"
#include "site/text_helpers.h"

namespace qorel {
namespace {

using parse_result = std::variant<command, usage_error>;

// The tail of the unknown-encoding message, such as "；相近的编码：utf-8, utf_7, utf_8_sig" for "utf8".
// It is empty when nothing is similar enough, so the caller can append it without a check.
std::string closest_encodings(std::string_view name) {
  std::string list;
  for (std::string_view candidate : similar_encodings(name)) {
    if (!list.empty()) list += ", ";
    list += candidate;
  }
  return list.empty() ? "" : "；相近的编码：" + list;
}

// The names of the formats of the command line's modes that `keep` (every mode by default),
// in the table's order, joined by `separator` and, before the last, by `last_separator`.
std::string format_names(std::string_view separator, std::string_view last_separator,
                         bool (*keep)(const download_mode&) = nullptr) {
  std::vector<std::string_view> names;
  for (const download_mode& mode : download_modes()) {
    if (mode.on_command_line && (keep == nullptr || keep(mode))) names.push_back(mode.format.name);
  }
  std::string joined;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) joined += i + 1 == names.size() ? last_separator : separator;
    joined += names[i];
  }
  return joined;
}

// The names of the conversions, for a usage error.
std::string conversion_names() {
  std::string names;
  for (const chinese_script_conversion& conversion : chinese_script_conversions()) {
    if (!names.empty()) names += "、";
    names += conversion.name;
  }
  return names;
}

std::optional<usage_error> check_conversion(const std::string& name) {
  if (is_chinese_script_conversion(name)) return std::nullopt;
  return usage_error{"未知的简繁转换方式：" + name + "（可用 " + conversion_names() + "）"};
}

// `qorel config`, `qorel config convert NAME`.
parse_result parse_config(const std::vector<std::string>& rest) {
  command parsed;
  parsed.kind = command_kind::config;
  if (rest.empty()) return parsed;
  if (rest.front() != "convert")
    return usage_error{"未知的设置：" + rest.front() + "（可用 convert）"};
  if (rest.size() < 2) return usage_error{"缺少 NAME（可用 " + conversion_names() + "）"};
  if (rest.size() > 2) return usage_error{"多余的参数：" + rest[2]};
  if (auto failure = check_conversion(rest[1])) return *failure;
  parsed.set_convert = rest[1];
  return parsed;
}

// The options of `download`, each taking one value (as "--name VALUE" or "--name=VALUE").
parse_result parse_download(const std::vector<std::string>& arguments, const endpoints& site) {
  command parsed;
  parsed.kind = command_kind::download;
  std::optional<std::string> book, format, encoding, output, from, user_agent, convert;
  const std::pair<std::string_view, std::optional<std::string>*> options[] = {
      {"--format", &format}, {"--encoding", &encoding},     {"--output", &output},
      {"--from", &from},     {"--user-agent", &user_agent}, {"--convert", &convert}};
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!argument.starts_with("--")) {
      if (book) return usage_error{"多余的参数：" + argument};
      book = argument;
      continue;
    }
    const std::size_t equals = argument.find('=');
    const std::string_view name = std::string_view(argument).substr(0, equals);
    std::optional<std::string>* target = nullptr;
    for (const auto& [option, field] : options) {
      if (option == name) target = field;
    }
    if (!target) return usage_error{"未知的选项：" + std::string(name)};
    if (*target) return usage_error{"选项重复：" + std::string(name)};
    if (equals != std::string::npos) {
      *target = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      *target = arguments[++i];
    } else {
      return usage_error{"选项 " + std::string(name) + " 缺少值"};
    }
  }

  if (!book) return usage_error{"缺少 BOOK（书号、小说页面链接或分享链接）"};
  const book_reference reference = parse_book_reference(*book, site);
  if (reference.outcome == reference_outcome::link_not_recognisable)
    return usage_error{"链接无法识别：" + *book};
  if (reference.outcome != reference_outcome::book_id)
    return usage_error{"无法识别的内容：" + *book};
  parsed.book_id = reference.id;

  const download_mode* mode = command_line_mode(parsed.format);
  if (format) {
    mode = command_line_mode_named(*format);
    if (mode == nullptr)
      return usage_error{"未知的格式：" + *format + "（可用 " + format_names("、", "、") + "）"};
    parsed.format = mode->format;
  }
  const mode_questions& asks = mode->questions;
  if (from) {
    if (asks.refuses_start_chapter)
      return usage_error{std::string(mode->format.name) + "模式不支持指定开始章节id（--from）"};
    if (!is_decimal_digits(*from)) return usage_error{"开始章节id必须是数字：" + *from};
    parsed.start_chapter_id = *from;
  }
  if (encoding) {
    if (!asks.asks_encoding) {
      const auto encoded = [](const download_mode& m) { return m.questions.asks_encoding; };
      return usage_error{"--encoding 只适用于 " + format_names("、", " 和 ", encoded) + " 格式"};
    }
    const std::optional<std::string_view> named = offered_encoding_named(*encoding);
    if (!named) return usage_error{"未知的编码：" + *encoding + closest_encodings(*encoding)};
    parsed.encoding = *named;
  }
  if (convert) {
    if (auto failure = check_conversion(*convert)) return *failure;
  }
  parsed.output = output;
  parsed.user_agent = user_agent;
  parsed.convert = convert;
  return parsed;
}

// One line per conversion: its name and what it does.
std::string conversion_list() {
  std::string list;
  for (const chinese_script_conversion& conversion : chinese_script_conversions()) {
    std::string name(conversion.name);
    name.resize(std::max<std::size_t>(name.size(), 8), ' ');
    list += "  " + name + std::string(conversion.description) + "\n";
  }
  return list;
}

// The number of `--recheck N`: a count of chapters, decimal digits.
std::optional<std::size_t> recheck_count(const std::string& value) {
  if (!is_decimal_digits(value) || value.size() > 6) return std::nullopt;
  return static_cast<std::size_t>(std::stoul(value));
}

// update, check and list: PATHs, and for update `--recheck N` and `--convert NAME` (each as
// "--name VALUE" or "--name=VALUE").
parse_result parse_library(const std::string& name, const std::vector<std::string>& rest) {
  command parsed;
  parsed.kind = name == "update"  ? command_kind::update
                : name == "check" ? command_kind::check
                                  : command_kind::list;
  std::optional<std::size_t> recheck;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const std::string& argument = rest[i];
    if (!argument.starts_with("--")) {
      parsed.paths.push_back(argument);
      continue;
    }
    const std::size_t equals = argument.find('=');
    const std::string option = argument.substr(0, equals);
    const bool is_recheck = option == "--recheck";
    if ((!is_recheck && option != "--convert") || parsed.kind != command_kind::update)
      return usage_error{"未知的选项：" + option};
    if (is_recheck ? recheck.has_value() : parsed.convert.has_value())
      return usage_error{"选项重复：" + option};
    std::string value;
    if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < rest.size()) {
      value = rest[++i];
    } else {
      return usage_error{"选项 " + option + " 缺少值"};
    }
    if (is_recheck) {
      recheck = recheck_count(value);
      if (!recheck) return usage_error{"--recheck 的值必须是章节数（不大于六位的数字）：" + value};
    } else {
      if (auto failure = check_conversion(value)) return *failure;
      parsed.convert = value;
    }
  }
  if (parsed.paths.empty()) {
    const char* what = parsed.kind == command_kind::update  ? "要更新的书或文件夹"
                       : parsed.kind == command_kind::check ? "要检查的书或文件夹"
                                                            : "要列出的书或文件夹";
    return usage_error{std::string("缺少 PATH（") + what + "）"};
  }
  parsed.recheck = recheck.value_or(0);
  return parsed;
}

}  // namespace

std::string usage_text() {
  return "用法：\n"
         "  qorel                      不带参数：交互式程序\n"
         "  qorel download BOOK [--format " +
         format_names("|", "|") +
         "] [--encoding NAME] [--output PATH]\n"
         "                      [--from CHAPTER_ID] [--user-agent UA] [--convert NAME]\n"
         "  qorel update PATH... [--convert NAME] [--recheck N]\n"
         "                             更新文本书（.txt）、EPUB书（.epub）或文件夹中的这些书；\n"
         "                             --recheck N：重新获取书中最后 N 章，替换网站修订过的章节\n"
         "  qorel check PATH...        只读取小说页面，检查这些书是否有新章节（不下载、不写入）\n"
         "  qorel list PATH...         列出这些书及能否更新（不访问网络、不写入）\n"
         "  qorel search KEYWORD       搜索书籍：每行一个结果（书号、书名、作者，以制表符分隔）\n"
         "  qorel config [convert NAME]\n"
         "                             显示设置；设置交互式程序每次下载的简繁转换\n"
         "  qorel --help | --version\n"
         "退出状态：0 完成或无更新，3 有章节被跳过，1 失败，2 用法错误，130 按下了Ctrl+C；\n"
         "          check：0 全部已是最新，10 有书有新章节（且无失败），1 有书检查失败\n"
         "JSON行（标准输出，每本书一行）：\n"
         "  download/update：book、title、file、format、chapters、fetched、reused、skipped、\n"
         "    dropped_characters、status、error、revised（修订的章数）、\n"
         "    missing_numbers（目录中缺少的章节号）\n"
         "  check：book、title、file、format、chapters、new_chapters、\n"
         "    status（current、behind、failed）、error\n"
         "  list：book、title、file、format、encoding、last_chapter、updated、updatable、reason\n" +
         "简繁转换 NAME（--convert、config convert）：用 OpenCC "
         "转换整本书（书名、章节名、正文）；\n"
         "更新时沿用书本身的转换，不必再写 --convert：\n" +
         conversion_list();
}

std::variant<command, usage_error> parse_command_line(const std::vector<std::string>& arguments,
                                                      const endpoints& site) {
  if (arguments.empty()) return usage_error{"缺少命令"};
  const std::string& name = arguments.front();
  const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
  command parsed;
  if (name == "--help" || name == "--version") {
    if (!rest.empty()) return usage_error{"多余的参数：" + rest.front()};
    parsed.kind = name == "--help" ? command_kind::help : command_kind::version;
    return parsed;
  }
  if (name == "download") return parse_download(arguments, site);
  if (name == "update" || name == "check" || name == "list") return parse_library(name, rest);
  if (name == "config") return parse_config(rest);
  if (name == "search") {
    if (rest.empty()) return usage_error{"缺少 KEYWORD"};
    if (rest.size() > 1) return usage_error{"多余的参数：" + rest[1]};
    parsed.kind = command_kind::search;
    parsed.keyword = rest.front();
    return parsed;
  }
  if (name.starts_with("-")) return usage_error{"未知的选项：" + name};
  return usage_error{"未知的命令：" + name};
}

}  // namespace qorel
