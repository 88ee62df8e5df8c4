// Running the commands of the command line: the download modes and the updates of the dialogue,
// with the location given instead of asked, messages on standard error and one JSON line per
// book on standard output.

#include <algorithm>
#include <nlohmann/json.hpp>
#include <system_error>

#include "modes/book_report.h"
#include "modes/qorel_chapter.h"
#include "modes/qorel_epub.h"
#include "modes/qorel_normal.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "shell/agreement.h"
#include "shell/book_search.h"
#include "shell/command_line.h"
#include "shell/main_loop.h"
#include "shell/parameter_dialog.h"
#include "shell/run_state.h"
#include "site/book_reference.h"
#include "update/epub_update.h"
#include "update/text_update.h"

namespace qorel {
namespace {

const char* status_name(book_status status) {
  switch (status) {
    case book_status::complete:
      return "complete";
    case book_status::partial:
      return "partial";
    case book_status::unchanged:
      return "unchanged";
    case book_status::failed:
      break;
  }
  return "failed";
}

std::string absolute_path(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  return path_string(error ? path : absolute.lexically_normal());
}

void print_json_line(const book_report& report) {
  nlohmann::ordered_json line;
  line["book"] = report.book_id;
  line["title"] = report.title;
  line["file"] = report.file.empty() ? nlohmann::ordered_json()
                                     : nlohmann::ordered_json(absolute_path(report.file));
  line["format"] = report.format;
  line["chapters"] = report.chapters;
  line["fetched"] = report.fetched;
  line["reused"] = report.reused;
  line["skipped"] = nlohmann::ordered_json::array();
  for (const skipped_chapter& chapter : report.skipped)
    line["skipped"].push_back({{"id", chapter.id}, {"title", chapter.title}});
  line["dropped_characters"] = report.dropped_characters;
  line["status"] = status_name(report.status);
  line["error"] = report.error ? nlohmann::ordered_json(*report.error) : nlohmann::ordered_json();
  // Text from the site that is not UTF-8 must not stop the line from being written.
  write_result_line(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// The exit status over the books of one command: Ctrl+C before all, then a failure, then a book
// with chapters skipped.
struct status_tally {
  bool interrupted = false;
  bool failed = false;
  bool partial = false;

  void count(const book_report& report) {
    print_json_line(report);
    interrupted = interrupted || report.interrupted;
    failed = failed || report.status == book_status::failed;
    partial = partial || report.status == book_status::partial;
  }
  int exit_status() const {
    if (interrupted) return exit_interrupted;
    if (failed) return exit_failed;
    if (partial) return exit_partial;
    return exit_complete;
  }
};

// A book that Ctrl+C stopped before its operation could tell what became of it: nothing written.
book_report interrupted(book_report report) {
  report.interrupted = true;
  report.mark_failed("interrupted");
  return report;
}

int run_download(const command& c) {
  const std::string url = book_page_url(c.book_id);
  const std::optional<std::string> agent =
      c.user_agent ? c.user_agent : std::optional<std::string>(default_user_agent);
  const process_values& p = process();
  std::optional<given_output> given = given_output{};
  if (c.output) given->path = to_path(*c.output);
  status_tally tally;
  book_report report;
  try {
    if (c.format == "epub") {
      report = qorel_epub(url, agent, 0, p.config_path, given);
    } else if (c.format == "chapters") {
      report = qorel_c(url, c.encoding, agent, 0, c.start_chapter_id, p.config_path, given);
    } else {
      report =
          qorel_n(url, c.encoding, agent, 0, p.data_path, c.start_chapter_id, p.config_path, given);
    }
  } catch (const user_interrupt&) {
    report = interrupted(failed_page_report(url, c.format));
  }
  tally.count(report);
  return tally.exit_status();
}

// The format a book's file name shows: "text", "epub", or "" for neither.
std::string format_of(const fs::path& path) {
  const std::string name = path_string(path.filename());
  if (name.ends_with(".txt")) return "text";
  if (name.ends_with(".epub")) return "epub";
  return "";
}

book_report update_report(const fs::path& path) {
  book_report report;
  report.file = path;
  report.format = format_of(path);
  return report;
}

book_report failed_update(const fs::path& path, const std::string& reason) {
  print_red(reason);
  book_report report = update_report(path);
  report.mark_failed(reason);
  return report;
}

book_report update_one(const fs::path& path, const std::optional<std::string>& agent) {
  const std::string name = path_string(path.filename());
  const std::string format = format_of(path);
  if (format == "epub") {
    print("正在更新: " + name);
    try {
      return qorel_epub_update(agent, path_string(path), /*rewrite_unchanged=*/false);
    } catch (const std::exception& failure) {
      report_update_failure(failure);
      return failed_update(path, failure.what());
    }
  }
  if (format != "text") return failed_update(path, "路径不正确：" + path_string(path));
  const fs::path record_path = record_path_for(process().data_path, name);
  std::error_code error;
  if (!fs::exists(record_path, error))
    return failed_update(path, novel_name_for(name) + " 不是通过此工具下载，无法更新");
  book_report report;
  update_text_book(path, record_path, novel_name_for(name), agent, update_kind::unattended, report);
  return report;
}

// The books a PATH names: the file itself, or every text and EPUB book directly in a folder, in
// name order.
std::vector<fs::path> books_at(const std::string& typed) {
  const fs::path path = to_path(typed);
  std::error_code error;
  if (!fs::is_directory(path, error)) return {path};
  std::vector<fs::path> books;
  for (const fs::directory_entry& entry : fs::directory_iterator(path, error))
    if (entry.is_regular_file(error) && !format_of(entry.path()).empty())
      books.push_back(entry.path());
  if (error) print_red("无法读取文件夹：" + typed);
  std::sort(books.begin(), books.end());
  return books;
}

int run_update(const command& c) {
  const std::optional<std::string> agent(default_user_agent);
  status_tally tally;
  for (const std::string& typed : c.paths) {
    std::error_code error;
    if (!fs::exists(to_path(typed), error)) {
      tally.count(failed_update(to_path(typed), "文件不存在：" + typed));
      continue;
    }
    for (const fs::path& book : books_at(typed)) {
      book_report report;
      try {
        report = update_one(book, agent);
      } catch (const user_interrupt&) {
        report = interrupted(update_report(book));
      }
      tally.count(report);
      if (report.interrupted) return tally.exit_status();
    }
  }
  return tally.exit_status();
}

// Tabs and line breaks inside a field would break the line's columns.
std::string one_field(std::string_view text) {
  std::string field = strip_control(text);
  std::replace(field.begin(), field.end(), '\t', ' ');
  std::replace(field.begin(), field.end(), '\n', ' ');
  return field;
}

int run_search(const command& c) {
  const std::optional<std::vector<found_book>> books = find_books(c.keyword);
  if (!books) return exit_failed;
  for (const found_book& book : *books)
    write_result_line(book.id + "\t" + one_field(book.name) + "\t" + one_field(book.author));
  return exit_complete;
}

int usage_failure(const std::string& message) {
  print_red(message);
  print(usage_text());
  return exit_usage;
}

int run_command(const command& c) {
  switch (c.kind) {
    case command_kind::help:
      console().write_result(usage_text());  // ends with its line break
      return exit_complete;
    case command_kind::version:
      write_result_line(version);
      return exit_complete;
    default:
      break;
  }
  if (!agreement_accepted()) {
    print_red(
        "尚未同意最终用户许可协议：请先不带参数运行本程序，在交互式程序中阅读并同意协议，"
        "然后再使用命令行。");
    return exit_failed;
  }
  switch (c.kind) {
    case command_kind::download:
      return run_download(c);
    case command_kind::update:
      return run_update(c);
    default:
      return run_search(c);
  }
}

}  // namespace

int run_with_arguments(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return run_program();
  console().send_messages_to_standard_error();
  try {
    return run_started([&] {
      const auto parsed = parse_command_line(arguments);
      if (const auto* failure = std::get_if<usage_error>(&parsed))
        return usage_failure(failure->message);
      return run_command(std::get<command>(parsed));
    });
  } catch (const user_interrupt&) {
    return exit_interrupted;
  } catch (const input_ended&) {
    return exit_failed;
  } catch (const std::exception& e) {
    print_red(std::string("发生错误：") + e.what());
    return exit_failed;
  }
}

}  // namespace qorel
