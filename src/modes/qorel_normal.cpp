#include "modes/qorel_normal.h"

#include "modes/book_page_read.h"
#include "modes/book_text.h"
#include "modes/save_path.h"
#include "platform/console.h"
#include "site/book_reference.h"

namespace qorel {

void qorel_n(const std::string& url, const std::string& encoding,
             const std::optional<std::string>& user_agent, int path_choice,
             const fs::path& data_folder, const std::string& start_chapter_id,
             const fs::path& config_path) {
  std::optional<book_page> page = read_book_page(url, user_agent, connection_failure::reported);
  if (!page) return;
  const std::size_t start = find_start_index(page->chapters, start_chapter_id);
  const fs::path book_path =
      get_save_path("normal", save_kind::file, ".txt", path_choice, page->title, config_path);
  if (!target_can_be_created(book_path)) return;

  std::optional<chapter_store> store = open_chapter_store(book_id_from_url(url));
  const fetch_plan plan{0.25, store ? &*store : nullptr};
  book_text book{page->content, std::nullopt};
  save_partial_on_failure(book, book_path, encoding, [&] {
    gather_chapters(book, page->chapters, start, text_chapters(page->headers, plan));
    const std::size_t dropped =
        write_book_and_record(book, page->title, book_path, url, encoding, data_folder);
    if (store) store->finish();
    report_dropped_characters(dropped, encoding);
    print("已完成");
  });
}

}  // namespace qorel
