#include "modes/qorel_batch.h"

#include <algorithm>
#include <vector>

#include "encoding/codec.h"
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

// The lines of `text`, split at CR LF, LF or CR as a text file is read.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    const std::size_t next = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
    text.remove_prefix(next);
  }
  return lines;
}

// White space as the list has always been trimmed: ASCII blanks and the Unicode space
// characters (an ideographic space typed by a Chinese input method included).
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// The length in bytes of the UTF-8 sequence that starts with `lead`.
std::size_t sequence_length(unsigned char lead) {
  return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
}

std::string trim(std::string_view line) {
  std::size_t begin = 0, end = line.size();
  while (begin < end) {
    const std::size_t length = sequence_length(static_cast<unsigned char>(line[begin]));
    auto c = encoding_detail::decode_utf8(line.substr(begin, length));
    if (c.size() != 1 || !is_space(c[0])) break;
    begin += length;
  }
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(line[start]) & 0xC0) == 0x80) --start;
    auto c = encoding_detail::decode_utf8(line.substr(start, end - start));
    if (c.size() != 1 || !is_space(c[0])) break;
    end = start;
  }
  return std::string(line.substr(begin, end - begin));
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
  } catch (const user_interrupt&) {
    throw;
  } catch (const input_ended&) {
    throw;  // the end of the console input ends the program, it is no failure of the list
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
  const fs::path book_path = folder_path / to_path(page->title + ".txt");
  book_report report = text_book_report(url, page->title, book_path);
  book_text book{page->content, std::nullopt};
  gather_chapters(book, page->chapters, 0, 1, text_chapters(page->headers), report);
  write_book_and_record(book, page->title, book_path, url, encoding, data_folder);
  report.mark_written();
  print_completeness(report);
  print("已完成");
  return report;
}

}  // namespace qorel
