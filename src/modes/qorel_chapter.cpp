#include "modes/qorel_chapter.h"

#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "encoding/encode.h"
#include "modes/book_page_read.h"
#include "modes/book_text.h"
#include "modes/chapter_file_names.h"
#include "modes/chapter_loop.h"
#include "modes/mode_table.h"
#include "modes/save_path.h"
#include "platform/console.h"
#include "platform/failure_cause.h"
#include "platform/interrupt.h"
#include "site/chapter_fetch.h"

namespace qorel {
namespace {

constexpr std::string_view preamble_file = "简介.txt";

// The book's files as the chapters arrive: the preamble file before the first chapter, then
// one file per chapter, each under its own name of `names` (one per directory entry).
void write_chapters(const book_page& page, const std::vector<std::string>& names,
                    const download_request& request, std::size_t start,
                    const program_folders& folders, book_report& report) {
  const std::string preamble = encode_text(page.content, request.encoding);
  bool preamble_written = false;
  chapter_loop_job loop;
  loop.progress_label = "下载进度";
  loop.headers = page.headers;
  loop.site = request.site;
  loop.options = request.options;
  loop.taken_line = "已获取: ";
  loop.take = [&](const loop_place& place, const taken_chapter& taken) {
    const chapter_result& chapter = taken.chapter;
    const encoded_text encoded =
        encode_counted(chapter.chapter_title + "\n" + chapter.chapter_text, request.encoding);
    if (!preamble_written) {
      write_bytes(report.file / to_path(preamble_file), preamble);
      print("简介已保存");
      preamble_written = true;
    }
    write_bytes(report.file / to_path(names[start + place.run_position]), encoded.bytes);
    report.note_dropped(encoded.dropped);
  };
  book_store_run store(folders.store_folder, report.book_id);
  const loop_outcome outcome =
      run_chapter_loop(entries_from(page.chapters, start), loop, store, report);
  if (outcome.completed()) {
    report.mark_written();
    store.finish(report);
    return;
  }
  std::rethrow_exception(outcome.stop);
}

// The folder given on the command line when it is this book's own folder from an earlier run
// (stopped, killed, or finished and run again): it holds the book's preamble file and either
// that file is this book's preamble or a chapter file of this book is beside it. Run again, the
// download goes on in it instead of starting a folder of the same name inside it.
std::optional<fs::path> own_book_folder(const download_request& request, const book_page& page,
                                        const std::vector<std::string>& names) {
  const auto* given = std::get_if<given_location>(&request.save);
  if (!given) return std::nullopt;
  std::error_code error;
  const fs::path preamble_path = given->path / to_path(preamble_file);
  if (!fs::is_directory(given->path, error) || !fs::is_regular_file(preamble_path, error))
    return std::nullopt;
  const std::string preamble = encode_text(page.content, request.encoding);
  try {
    if (fs::file_size(preamble_path, error) == preamble.size() &&
        read_file(preamble_path) == preamble)
      return given->path;
  } catch (const file_error&) {
    // Unreadable: the chapter files decide.
  }
  for (const std::string& name : names)
    if (fs::exists(given->path / to_path(name), error)) return given->path;
  return std::nullopt;
}

}  // namespace

book_report qorel_c(const download_request& request, const program_folders& folders) {
  std::optional<book_page> page =
      read_book_page(request.book.page_url, request.user_agent, connection_failure::reported);
  if (!page) return failed_page_report(request.book.id, book_format::chapters);
  convert_book_page(request.options, *page);
  book_report report = new_report(request.book.id, book_format::chapters);
  report.title = page->title;
  report.note_directory(page->chapters.size());
  report.note_numbering(*page);
  // Files already written stay whatever ends the run; a failure here only ends it.
  const auto stopped = [&](std::string_view message, const std::exception& failure) {
    print_red(std::string(message) + failure_cause(failure));
    report.mark_stopped(failure_cause(failure));
  };
  try {
    const std::vector<std::string> names = chapter_file_names(page->chapters, preamble_file);
    const std::optional<fs::path> own_folder = own_book_folder(request, *page, names);
    report.file = own_folder ? *own_folder
                             : choose_save_path(mode_row(mode_chapter).save, request.save,
                                                page->title, folders.config_path);
    fs::create_directories(report.file);
    if (!target_can_be_created(report.file / to_path(preamble_file), report)) return report;
    write_chapters(*page, names, request,
                   find_start_index(page->chapters, request.start_chapter_id), folders, report);
  } catch (const fs::filesystem_error& failure) {
    stopped("无法创建保存文件夹，下载已停止：", failure);
  } catch (const file_error& failure) {
    stopped("无法写入文件，下载已停止：", failure);
  } catch (const missing_article& failure) {
    stopped("章节内容有误，下载已停止：", failure);
  } catch (const user_interrupt&) {
    // The dialogue ends the program on it; the command line reports the book first.
    if (request.front == front_end::dialogue) throw;
    if (!report.interrupted) report.mark_interrupted();
    if (report.fetched != 0) report.mark_written();
    return report;
  }
  if (report.fetched == 0 && report.error) {
    report.mark_failed();
    return report;
  }
  report.mark_written();
  print_completeness(report);
  return report;
}

}  // namespace qorel
