#include "shell/library_check.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "formats/chapter_page.h"
#include "modes/book_page_read.h"
#include "modes/save_path.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "shell/book_paths.h"
#include "shell/command_line.h"
#include "shell/library_books.h"
#include "shell/parameter_dialog.h"
#include "site/book_page.h"
#include "site/book_reference.h"

namespace qorel {
namespace {

enum class check_status { current, behind, failed };

std::string_view check_status_name(check_status status) {
  switch (status) {
    case check_status::current:
      return "current";
    case check_status::behind:
      return "behind";
    case check_status::failed:
      break;
  }
  return "failed";
}

struct book_check {
  std::string title;
  std::size_t chapters = 0;
  std::size_t new_chapters = 0;
  check_status status = check_status::failed;
  std::optional<std::string> error;
  bool cause_printed = false;  // a page failure is printed as it happens
};

// The entries after the recorded last chapter; nothing when that chapter left the directory.
std::optional<std::size_t> new_after_record(const saved_book& book, const book_page& page) {
  std::optional<std::size_t> after;
  for (std::size_t i = 0; i < page.chapters.size(); ++i) {
    if (resolved_chapter_id(book.page_url, page.chapters[i].href) == book.record->last_chapter_id)
      after = page.chapters.size() - i - 1;
  }
  return after;
}

// The entries after the last one whose page the book holds, by the place the update gives each
// page (volume and position).
std::size_t new_after_pages(const saved_book& book, const book_page& page) {
  std::size_t index = 0;
  std::size_t after_last_held = 0;
  int volume = 0;
  for (const volume_entry& entry : page.volumes) {
    ++volume;
    int position = 0;
    for (std::size_t i = 0; i < entry.chapters.size(); ++i) {
      ++index;
      std::string id = chapter_file_name(volume, ++position);
      id.resize(id.size() - std::string_view(".xhtml").size());
      if (book.page_ids.contains(id)) after_last_held = index;
    }
  }
  return index - after_last_held;
}

book_check check_book(const saved_book& book) {
  book_check check;
  check.title = book.name;
  if (book.problem) {
    check.error = book.problem;
    return check;
  }
  const bool text = book.format == book_format::text;
  book_page page;
  const std::optional<std::string> agent{std::string(default_user_agent)};
  if (const std::optional<reported_page_failure> failure = request_book_page(
          [&] {
            page = text ? get_qorel(book.page_url, agent)
                        : get_qorel(book.page_url, agent, book_form::epub, info_line::skipped);
          },
          connection_failure::reported, update_page_wording)) {
    check.error = failure->message;
    check.cause_printed = true;
    return check;
  }
  check.title = page.title;
  check.chapters = page.chapters.size();
  if (text) {
    const std::optional<std::size_t> after = new_after_record(book, page);
    if (!after) {
      check.error = "上次更新的最后一章已不在目录中";
      return check;
    }
    check.new_chapters = *after;
  } else {
    check.chapters = 0;
    for (const volume_entry& volume : page.volumes) check.chapters += volume.chapters.size();
    check.new_chapters = new_after_pages(book, page);
  }
  check.status = check.new_chapters == 0 ? check_status::current : check_status::behind;
  return check;
}

void print_check(const saved_book& book, const book_check& check) {
  using json = nlohmann::ordered_json;
  json line;
  line["book"] = book.book_id.empty() ? json() : json(book.book_id);
  line["title"] = check.title;
  line["file"] = absolute_path(book.path);
  line["format"] = format_name(book.format);
  line["chapters"] = check.chapters;
  line["new_chapters"] = check.new_chapters;
  line["status"] = check_status_name(check.status);
  line["error"] = check.error ? json(*check.error) : json();
  write_result_line(line.dump(-1, ' ', false, json::error_handler_t::replace));
  switch (check.status) {
    case check_status::current:
      print_green("《" + check.title + "》：已是最新");
      break;
    case check_status::behind:
      print_yellow("《" + check.title + "》：有 " + std::to_string(check.new_chapters) +
                   " 章新章节");
      break;
    case check_status::failed:
      if (!check.cause_printed) print_red("《" + check.title + "》：" + check.error.value_or(""));
      break;
  }
}

}  // namespace

int run_check(const std::vector<std::string>& paths, const fs::path& data_folder,
              const endpoints& site) {
  bool failed = false;
  bool behind = false;
  const auto count = [&](const saved_book& book, const book_check& check) {
    print_check(book, check);
    failed = failed || check.status == check_status::failed;
    behind = behind || check.status == check_status::behind;
  };
  try {
    walk_books(paths, {[&](const fs::path& path, bool found_in_folder) {
                         const saved_book book = read_saved_book(path, data_folder, site);
                         if (book.foreign && found_in_folder) {
                           pass_over(path);
                           return false;
                         }
                         count(book, check_book(book));
                         return true;
                       },
                       [&](const fs::path& path, book_format format, const std::string& reason) {
                         saved_book book;
                         book.path = path;
                         book.format = format;
                         book.name = path_string(path.filename());
                         book.problem = reason;
                         count(book, check_book(book));
                       },
                       [] { print("没有可检查的书"); }});
  } catch (const user_interrupt&) {
    return exit_interrupted;
  }
  if (failed) return exit_failed;
  return behind ? exit_behind : exit_complete;
}

}  // namespace qorel
