// Running the commands of the command line: the download modes and the updates of the dialogue,
// with the location given instead of asked, messages on standard error and one JSON line per
// book on standard output.

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "encoding/chinese_script.h"
#include "formats/reader_settings.h"
#include "modes/mode_table.h"
#include "modes/save_path.h"
#include "platform/console.h"
#include "platform/failure_cause.h"
#include "platform/interrupt.h"
#include "report/book_report.h"
#include "shell/agreement.h"
#include "shell/book_paths.h"
#include "shell/book_search.h"
#include "shell/command_line.h"
#include "shell/library_check.h"
#include "shell/library_list.h"
#include "shell/main_loop.h"
#include "shell/parameter_dialog.h"
#include "shell/run_state.h"
#include "site/endpoints.h"
#include "update/update_book.h"
#include "update/update_folder.h"

namespace qorel {
namespace {

// The exit status over the books of one command: Ctrl+C before all, then a failure, then a book
// with chapters skipped. Each book's report is printed as its JSON line.
struct status_tally {
  bool interrupted = false;
  bool failed = false;
  bool partial = false;

  void count(const book_report& report) {
    write_result_line(report_json_line(report, to_path(absolute_path(report.file))));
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
  report.mark_interrupted();
  report.mark_failed();
  return report;
}

// The report of the book at `path` before its operation could tell anything of it.
book_report report_for(const fs::path& path, book_format format) {
  book_report report = new_report("", format);
  report.file = path;
  return report;
}

// A book whose job ended in a failure its operation did not report, or that could not start:
// printed in red like every failure, and its JSON line says why, so that no job ends without
// one.
book_report failed_job(book_report report, const std::string& reason) {
  print_red(reason);
  report.mark_failed(reason);
  return report;
}

book_report unhandled_failure(book_report report, const std::exception& failure) {
  return failed_job(std::move(report), "发生错误：" + failure_cause(failure));
}

int run_download(const command& c) {
  download_request request;
  request.book = book_ref_for_id(c.book_id, process().site);
  request.encoding = c.encoding;
  request.user_agent = c.user_agent ? c.user_agent : std::optional<std::string>(default_user_agent);
  request.start_chapter_id = c.start_chapter_id;
  if (c.output) request.save = given_location{to_path(*c.output)};
  request.front = front_end::command_line;
  const download_mode* mode = command_line_mode(c.format);
  // The parser takes only formats that the command line offers.
  if (mode == nullptr) throw std::logic_error("no mode of the command line writes this format");
  request.site = process().site;
  if (c.convert) request.options.convert = *c.convert;
  status_tally tally;
  book_report report;
  try {
    // Dictionaries that cannot be read fail the book before anything is fetched.
    run_chinese_script_converter(request.options.convert).load();
    report = mode->entry(request, job_folders()).report;
  } catch (const user_interrupt&) {
    report = interrupted(new_report(request.book.id, c.format));
  } catch (const std::exception& failure) {
    report = unhandled_failure(new_report(request.book.id, c.format), failure);
  }
  tally.count(report);
  return tally.exit_status();
}

// Updates the book at `path` (named on the command line, or found in a folder named there) and
// counts it, unless it is no book of this program found in a folder. Returns whether it was
// counted.
bool update_one(const fs::path& path, bool found_in_folder, const update_options& options,
                status_tally& tally) {
  const book_format format = format_of(path);
  if (found_in_folder && format == book_format::unknown) {
    pass_over(path);
    return false;
  }
  book_report report;
  try {
    report = update_book_at(path, format, options);
  } catch (const user_interrupt&) {
    report = interrupted(report_for(path, format));
  } catch (const std::exception& failure) {
    report = unhandled_failure(report_for(path, format), failure);
  }
  if (report.foreign && found_in_folder) {
    pass_over(path);
    return false;
  }
  if (report.foreign) print_red(report.error.value_or(""));
  tally.count(report);
  return true;
}

// Each PATH: a book, or a folder whose files directly in it are updated in name order. A folder
// that cannot be listed fails with its JSON line; one without a book of this program says so.
int run_update(const command& c) {
  const update_options options{update_kind::unattended,
                               std::string(default_user_agent),
                               job_folders(),
                               process().site,
                               c.convert,
                               c.recheck};
  status_tally tally;
  walk_books(c.paths, {[&](const fs::path& path, bool found_in_folder) {
                         return update_one(path, found_in_folder, options, tally);
                       },
                       [&](const fs::path& path, book_format format, const std::string& reason) {
                         tally.count(failed_job(report_for(path, format), reason));
                       },
                       [] { print(no_books_to_update); }, [&] { return tally.interrupted; }});
  return tally.exit_status();
}

// `qorel config`: prints the settings, or sets the conversion of the dialogue's downloads.
int run_config(const command& c) {
  const fs::path& data_folder = process().data_path;
  try {
    if (c.set_convert) {
      write_reader_conversion(data_folder, *c.set_convert);
      print("已设置简繁转换：" + *c.set_convert + "（" +
            std::string(chinese_script_description(*c.set_convert)) + "）");
    }
    const reader_settings settings = read_reader_settings(data_folder);
    write_result_line("convert=" + settings.convert + "\t" +
                      std::string(chinese_script_description(settings.convert)));
    print("设置文件：" + path_string(reader_settings_path(data_folder)));
    return exit_complete;
  } catch (const std::exception& failure) {
    print_red(failure.what());
    return exit_failed;
  }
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
  // Standard output stays empty for a script; the reader at the terminal learns why.
  if (books->empty()) print("没有找到与“" + strip_control(c.keyword) + "”相关的书籍");
  for (const found_book& book : *books)
    write_result_line(book.id + "\t" + one_field(book.name) + "\t" + one_field(book.author));
  return exit_complete;
}

// The command cannot start for `reason`: each book it names fails with it.
int fail_every_book(const command& c, const std::string& reason) {
  print_red(reason);
  status_tally tally;
  const auto fail = [&](book_report report) {
    report.mark_failed(reason);
    tally.count(report);
  };
  if (c.kind == command_kind::download) fail(new_report(c.book_id, c.format));
  if (c.kind == command_kind::update) {
    for (const std::string& typed : c.paths)
      fail(report_for(to_path(typed), format_of(to_path(typed))));
  }
  return exit_failed;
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
  // Listing asks nothing of the site and needs no agreement; neither it nor a check creates the
  // data folder or any file in it.
  if (c.kind == command_kind::list) return run_list(c.paths, process().data_path, process().site);
  // Said before the failure that follows, so that a scheduled job's log tells why.
  if (has_placeholder_endpoint(process().site))
    print_yellow(
        "提示：此程序构建时没有设置网站地址，仍在使用以 .example 结尾的占位地址，无法连接小说网站；"
        "正式使用请在构建时设置 QOREL_SITE_ORIGIN 等地址（见 README）。");
  if (c.kind != command_kind::check && !open_data_folder()) return exit_failed;
  // The settings are the reader's own and touch no site: no agreement is needed for them.
  if (c.kind == command_kind::config) return run_config(c);
  bool accepted = false;
  try {
    accepted = agreement_accepted();
  } catch (const file_error& failure) {
    return fail_every_book(c, failure.what());
  }
  if (!accepted) {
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
    case command_kind::check:
      return run_check(c.paths, process().data_path, process().site);
    default:
      return run_search(c);
  }
}

}  // namespace

int run_command_line(const std::vector<std::string>& arguments, const endpoints& site) {
  console().send_messages_to_standard_error();
  try {
    return run_started(site, [&] {
      const auto parsed = parse_command_line(arguments, site);
      if (const auto* failure = std::get_if<usage_error>(&parsed))
        return usage_failure(failure->message);
      return run_command(std::get<command>(parsed));
    });
  } catch (const user_interrupt&) {
    return exit_interrupted;
  } catch (const input_ended&) {
    return exit_failed;
  } catch (const std::exception& e) {
    print_red("发生错误：" + failure_cause(e));
    return exit_failed;
  }
}

}  // namespace qorel
