#include "modes/qorel_epub.h"

#include <string_view>

#include "epub/epub_writer.h"
#include "epub/xhtml.h"
#include "modes/book_lock.h"
#include "modes/book_page_read.h"
#include "modes/book_text.h"
#include "modes/epub_layout.h"
#include "modes/mode_table.h"
#include "modes/save_path.h"
#include "modes/saved_book.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "site/book_page.h"

namespace qorel {
book_report qorel_epub(const download_request& request, const program_folders& folders) {
  const std::string& url = request.book.page_url;
  book_details details;
  details.book_id = request.book.id;
  details.page_url = url;
  details.options = request.options;
  book_report report = new_report(request.book.id, book_format::epub);

  const epub_page_read read = read_epub_book_page(details, request.user_agent, info_line::required,
                                                  epub_download_page_wording);
  if (read.failure) return failed_page_report(request.book.id, book_format::epub);
  const book_page& page = read.page;
  report.title = page.title;

  book_in_progress book;
  try {
    book = start_book(
        details, read_book_assets(), download_style(),
        id_record_text(details.book_id, /*as_number=*/false, options_record(request.options)));
  } catch (const file_error& e) {
    print_red(std::string("发生异常: \n") + e.what());
    report.mark_failed(e.what());
    return report;
  }
  // The remembered, default or given location is known now; a book that could not be saved
  // there is not fetched. A picked location is chosen after the chapters, as the dialog comes
  // then.
  const bool picked = std::holds_alternative<ask_location>(request.save);
  std::optional<fs::path> target;
  if (!picked) {
    target =
        choose_save_path(mode_row(mode_epub).save, request.save, page.title, folders.config_path);
    if (!target_can_be_created(*target, report)) return report;
  }

  report.note_directory(chapter_count(page.volumes));
  report.note_numbering(page);
  chapter_loop_job loop = epub_loop_job(book, url);
  loop.headers = page.headers;
  loop.site = request.site;
  loop.options = request.options;
  book_store_run store(folders.store_folder, request.book.id);
  const loop_outcome outcome =
      run_chapter_loop(volume_sections(page.volumes, page.title), loop, store, report);
  if (!outcome.completed()) {
    // Nothing of the book is written.
    print_loop_stop(report);
    if (report.interrupted && store.keeps_chapters())
      print_yellow(
          "下载已中断，电子书未保存；已获取的章节已保留，再次下载同一本书时将从中断处继续。");
    report.mark_failed();
    return report;
  }
  epub_book finished = finish_book(std::move(book));

  if (!target)
    target =
        choose_save_path(mode_row(mode_epub).save, request.save, page.title, folders.config_path);
  report.file = *target;
  const std::optional<book_hold> hold = hold_book(*target, folders, page.title, report);
  if (!hold) return report;
  // A book that stands there is replaced only by one that holds every chapter of it.
  std::optional<fs::path> kept;
  const beside_reason reason = beside_reason_for(!report.skipped.empty(), 0);
  if (const std::optional<held_chapters> saved = epub_book_chapters(*target);
      saved && lacks_chapters(*saved, epub_book_chapters(finished))) {
    kept = *target;
    target = beside_path(*kept, beside_mark(reason, report.fetched));
  }
  report.file = *target;
  try {
    write_epub(finished, path_string(*target));
  } catch (const epub_write_error& e) {
    print_red("文件保存失败: " + path_string(*target));
    print_red(e.what());
    report.mark_failed(e.what());
    return report;
  }
  report.mark_written();
  print_completeness(report);
  print("文件已保存！");
  if (kept)
    print_yellow(beside_line(reason, report.fetched, *kept, *target, /*without_record=*/false));
  store.finish(report);
  return report;
}

}  // namespace qorel
