#include "modes/qorel_batch.h"

#include <algorithm>
#include <vector>

#include "encoding/lines.h"
#include "encoding/utf8.h"
#include "modes/book_page_read.h"
#include "modes/book_text.h"
#include "modes/save_path.h"
#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "site/book_reference.h"

namespace qorel {
namespace {

constexpr std::string_view list_file = "urls.txt";

// The white space trimmed from each line of the list: ASCII blanks and the Unicode space
// characters (an ideographic space typed by a Chinese input method included).
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string trim(std::string_view line) {
  std::size_t begin = line.size(), end = 0;
  utf8::for_each_step(line, [&](const utf8::step& s, std::size_t i) {
    if (s.valid && is_space(s.code_point)) return;
    begin = std::min(begin, i);
    end = i + s.length;
  });
  return begin < end ? std::string(line.substr(begin, end - begin)) : std::string();
}

// The list as UTF-8, read in the system's default text encoding as the user's editor wrote it.
std::string read_list(const fs::path& list) {
  try {
    return system_text_to_utf8(read_file(list));
  } catch (const undecodable_text& failure) {
    throw file_error(std::string(list_file) + " 无法读取：" + failure.what());
  }
}

}  // namespace

std::optional<std::string> qorel_b(const std::string& encoding,
                                   const std::optional<std::string>& user_agent, int path_choice,
                                   const fs::path& data_folder, const fs::path& config_path) {
  const fs::path list = to_path(list_file);
  std::error_code error;
  if (!fs::exists(list, error)) {
    print("url.txt文件不存在");
    return "file does not exist";
  }
  try {
    const std::string text = read_list(list);
    std::vector<std::string> lines;
    for (std::string_view line : split_lines(text)) lines.push_back(trim(line));
    if (std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return l.empty(); })) {
      print("urls.txt文件为空");
      return std::nullopt;
    }

    std::vector<std::string> urls;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      if (line.empty()) continue;
      const book_reference reference = parse_book_reference(line);
      const std::string where = "：第" + std::to_string(i + 1) + "行\n内容：" + line;
      if (reference.outcome == reference_outcome::not_recognised) {
        print_yellow("无法识别的内容" + where);
        return "file syntax is incorrect";
      }
      if (reference.outcome == reference_outcome::link_not_recognisable) {
        print_yellow("链接无法识别" + where);
        return "file syntax is incorrect";
      }
      urls.push_back(book_page_url(reference.id));
    }
    print("urls.txt文件内容符合要求");

    const fs::path folder =
        get_save_path("batch", save_kind::folder, "", path_choice, "", config_path);
    batch_tally tally;
    for (const std::string& url : urls) {
      const book_report report = download_novels(url, encoding, user_agent, folder, data_folder);
      if (report.status == book_status::failed)
        ++tally.skipped;
      else
        ++tally.done;
      pause(1);
    }
    print_batch_tally(tally);
  } catch (const std::exception& failure) {
    const std::string message = std::string("发生错误：") + failure.what();
    print_red(message);
    return message;
  }
  return std::nullopt;
}

book_report download_novels(const std::string& url, const std::string& encoding,
                            const std::optional<std::string>& user_agent,
                            const fs::path& folder_path, const fs::path& data_folder) {
  std::optional<book_page> page = read_book_page(url, user_agent, connection_failure::raised);
  if (!page) {
    print_red("跳过此书籍");
    return failed_page_report(url, "text");
  }
  print("\n开始 《" + page->title + "》 的下载");
  const fs::path book_path = folder_path / to_path(fit_file_name(page->title, ".txt"));
  book_report report = text_book_report(url, page->title, book_path);
  if (!target_can_be_created(book_path, report)) {
    print_red("跳过此书籍");
    return report;
  }
  std::optional<chapter_store> store = open_chapter_store(book_id_from_url(url));
  book_text book{page->content, std::nullopt};
  fetch_and_save_text_book(book, *page, 0, fetch_plan{1, store ? &*store : nullptr}, book_path, url,
                           encoding, data_folder, report);
  return report;
}

}  // namespace qorel
