#include "shell/library_list.h"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>

#include "encoding/utf8.h"
#include "modes/save_path.h"
#include "platform/console.h"
#include "shell/book_paths.h"
#include "shell/command_line.h"
#include "shell/library_books.h"

namespace qorel {
namespace {

struct listed_book {
  std::string title;
  std::string format;
  std::string updated;
  std::optional<std::string> reason;  // why an update cannot take it; nothing when it can
};

std::optional<std::string> not_updatable_because(const saved_book& book) {
  if (book.problem) return book.problem;
  if (book.changed) return "书籍在上次下载或更新后被修改过（hash校验未通过），更新不会改动它";
  return std::nullopt;
}

listed_book list_book(const saved_book& book) {
  using json = nlohmann::ordered_json;
  const bool text = book.format == book_format::text;
  listed_book listed{book.name, std::string(format_name(book.format)),
                     text ? (book.record ? book.record->last_update_time : "") : book.modified,
                     not_updatable_because(book)};
  json line;
  line["book"] = book.book_id.empty() ? json() : json(book.book_id);
  line["title"] = book.name;
  line["file"] = absolute_path(book.path);
  line["format"] = listed.format;
  line["encoding"] = text && book.record ? json(book.record->encoding) : json();
  line["last_chapter"] = text && book.record ? json(book.record->last_chapter_id) : json();
  line["updated"] = listed.updated.empty() ? json() : json(listed.updated);
  line["updatable"] = !listed.reason.has_value();
  line["reason"] = listed.reason ? json(*listed.reason) : json();
  write_result_line(line.dump(-1, ' ', false, json::error_handler_t::replace));
  return listed;
}

// Columns of a terminal: CJK and full-width characters take two.
std::size_t display_width(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const utf8::step step = utf8::decode(text, i);
    i += step.length;
    width += step.valid && step.code_point >= 0x2E80 ? 2 : 1;
  }
  return width;
}

std::string padded(std::string_view text, std::size_t width) {
  std::string cell(text);
  for (std::size_t w = display_width(text); w < width; ++w) cell += ' ';
  return cell;
}

void print_table(const std::vector<listed_book>& books) {
  if (books.empty()) return;
  const std::array<std::string, 4> heading{"书名", "格式", "上次更新", "状态"};
  std::vector<std::array<std::string, 4>> rows{heading};
  for (const listed_book& book : books)
    rows.push_back({strip_control(book.title), book.format,
                    book.updated.empty() ? "-" : strip_control(book.updated),
                    book.reason ? "不可更新：" + *book.reason : "可更新"});
  std::array<std::size_t, 4> widths{};
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c)
      widths[c] = std::max(widths[c], display_width(row[c]));
  }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c + 1 < row.size(); ++c) line += padded(row[c], widths[c]) + "  ";
    print(line + row.back());
  }
}

}  // namespace

int run_list(const std::vector<std::string>& paths, const fs::path& data_folder,
             const endpoints& site) {
  bool unreadable = false;
  std::vector<listed_book> listed;
  walk_books(paths, {[&](const fs::path& path, bool found_in_folder) {
                       const saved_book book = read_saved_book(path, data_folder, site);
                       // A text book without record is listed as one an update cannot take;
                       // a file of neither kind found in a folder is no book at all.
                       if (book.format == book_format::unknown && found_in_folder) {
                         pass_over(path);
                         return false;
                       }
                       listed.push_back(list_book(book));
                       return true;
                     },
                     [&](const fs::path&, book_format, const std::string& reason) {
                       print_red(reason);
                       unreadable = true;
                     },
                     [] { print("没有找到书"); }});
  print_table(listed);
  return unreadable ? exit_failed : exit_complete;
}

}  // namespace qorel
