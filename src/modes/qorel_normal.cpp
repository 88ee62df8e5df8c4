#include "modes/qorel_normal.h"

#include "modes/book_page_read.h"
#include "modes/book_text.h"
#include "modes/mode_table.h"
#include "modes/save_path.h"

namespace qorel {

book_report qorel_n(const download_request& request, const program_folders& folders) {
  std::optional<book_page> page =
      read_book_page(request.book.page_url, request.user_agent, connection_failure::reported);
  if (!page) return failed_page_report(request.book.id, book_format::text);
  convert_book_page(request.options, *page);
  const std::size_t start = find_start_index(page->chapters, request.start_chapter_id);
  const fs::path book_path =
      choose_save_path(mode_row(mode_normal).save, request.save, page->title, folders.config_path);
  book_report report = text_book_report(request.book, page->title, book_path);
  if (!text_book_can_be_saved(book_path, folders.data_folder, report)) return report;
  fetch_and_save_text_book(request, *page, start, folders, {}, report);
  return report;
}

}  // namespace qorel
