#include "modes/qorel_batch.h"

#include <algorithm>
#include <vector>

#include "encoding/lines.h"
#include "encoding/utf8.h"
#include "modes/book_page_read.h"
#include "modes/book_text.h"
#include "modes/mode_table.h"
#include "modes/save_path.h"
#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/failure_cause.h"
#include "platform/interrupt.h"
#include "site/book_reference.h"

namespace qorel {
namespace {

constexpr std::string_view list_file = "urls.txt";

// The white space trimmed from each line of the list: ASCII blanks and the Unicode space
// characters (an ideographic space typed by a Chinese input method included).
bool is_space(char32_t c) {
  // The zero-width space U+200B lies just past the 0x2000 range and is not trimmed.
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Finds the first and last character that is not a space in one pass: for "  7001 " `begin` ends
// at 2 and `end` at 6. A line of spaces leaves `begin` at the line's size and `end` at 0, which
// gives an empty string. Invalid bytes count as content.
std::string trim(std::string_view line) {
  std::size_t begin = line.size(), end = 0;
  utf8::for_each_step(line, [&](const utf8::step& s, std::size_t i) {
    if (s.valid && is_space(s.code_point)) return;
    begin = std::min(begin, i);
    end = i + s.length;
  });
  return begin < end ? std::string(line.substr(begin, end - begin)) : std::string();
}

// What editors put first in a file they save as "UTF-8 with BOM" (Windows Notepad among them).
constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

// The list as UTF-8, read as the user's editor wrote it: UTF-8 when it begins with the byte order
// mark (on every platform), else in the system's default text encoding.
std::string read_list(const fs::path& list) {
  const std::string bytes = read_small_file(list);
  if (bytes.starts_with(utf8_byte_order_mark)) {
    std::string_view text(bytes);
    text.remove_prefix(utf8_byte_order_mark.size());
    if (!utf8::is_valid(text))
      throw file_error(std::string(list_file) +
                       " 无法读取：内容以UTF-8的字节顺序标记开头，但不是有效的UTF-8文本");
    return std::string(text);
  }
  try {
    return system_text_to_utf8(bytes);
  } catch (const undecodable_text& failure) {
    throw file_error(std::string(list_file) + " 无法读取：" + failure.what());
  }
}

// The most characters of a line that a message repeats: enough to recognise it, while a line of
// megabytes (a file that is no list) does not flood the console.
constexpr std::size_t shown_line_characters = 200;

// `line` as a message repeats it: cut after `shown_line_characters` characters, with "…".
std::string shown_line(const std::string& line) {
  std::size_t characters = 0;
  std::size_t cut = line.size();
  utf8::for_each_step(line, [&](const utf8::step&, std::size_t i) {
    if (characters++ == shown_line_characters && cut == line.size()) cut = i;
  });
  if (cut == line.size()) return line;
  return line.substr(0, cut) + "…";
}

}  // namespace

std::optional<std::string> qorel_b(const download_request& request,
                                   const program_folders& folders) {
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

    std::vector<book_ref> books;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      if (line.empty()) continue;
      const book_reference reference = parse_book_reference(line, request.site);
      const std::string where = "：第" + std::to_string(i + 1) + "行\n内容：" + shown_line(line);
      if (reference.outcome == reference_outcome::not_recognised) {
        print_yellow("无法识别的内容" + where);
        return "file syntax is incorrect";
      }
      if (reference.outcome == reference_outcome::link_not_recognisable) {
        print_yellow("链接无法识别" + where);
        return "file syntax is incorrect";
      }
      books.push_back(book_ref_for_id(reference.id, request.site));
    }
    print("urls.txt文件内容符合要求");

    const fs::path folder = get_save_path(mode_row(mode_batch).save, path_choice_of(request.save),
                                          "", folders.config_path);
    batch_tally tally;
    for (const book_ref& book : books) {
      download_request one = request;
      one.book = book;
      const book_report report = download_novels(one, folder, folders);
      if (report.status == book_status::failed)
        ++tally.skipped;
      else
        ++tally.done;
      pause(pause_between_batch_books);
    }
    print_batch_tally(tally);
  } catch (const std::exception& failure) {
    const std::string message = "发生错误：" + failure_cause(failure);
    print_red(message);
    return message;
  }
  return std::nullopt;
}

book_report download_novels(const download_request& request, const fs::path& folder_path,
                            const program_folders& folders) {
  std::optional<book_page> page =
      read_book_page(request.book.page_url, request.user_agent, connection_failure::raised);
  if (!page) {
    print_red("跳过此书籍");
    return failed_page_report(request.book.id, book_format::text);
  }
  convert_book_page(request.options, *page);
  print("\n开始 《" + page->title + "》 的下载");
  const fs::path book_path = folder_path / to_path(fit_file_name(page->title, ".txt"));
  book_report report = text_book_report(request.book, page->title, book_path);
  if (!text_book_can_be_saved(book_path, folders.data_folder, report)) {
    print_red("跳过此书籍");
    return report;
  }
  text_book_job job;
  job.pause_seconds = batch_chapter_pause_seconds;
  job.on_stop = text_stop_rule::pass_on;
  fetch_and_save_text_book(request, *page, 0, folders, job, report);
  return report;
}

}  // namespace qorel
