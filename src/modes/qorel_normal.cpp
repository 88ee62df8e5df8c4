#include "modes/qorel_normal.h"

#include "modes/book_page_read.h"
#include "modes/book_text.h"
#include "modes/save_path.h"
#include "platform/console.h"
#include "site/book_reference.h"

namespace qorel {

book_report qorel_n(const std::string& url, const std::string& encoding,
                    const std::optional<std::string>& user_agent, int path_choice,
                    const fs::path& data_folder, const std::string& start_chapter_id,
                    const fs::path& config_path, const std::optional<given_output>& given) {
  std::optional<book_page> page = read_book_page(url, user_agent, connection_failure::reported);
  if (!page) return failed_page_report(url, "text");
  const std::size_t start = find_start_index(page->chapters, start_chapter_id);
  const fs::path book_path = choose_save_path("normal", save_kind::file, ".txt", path_choice, given,
                                              page->title, config_path);
  book_report report = text_book_report(url, page->title, book_path);
  if (!target_can_be_created(book_path, report)) return report;

  std::optional<chapter_store> store = open_chapter_store(book_id_from_url(url));
  const fetch_plan plan{0.25, store ? &*store : nullptr};
  book_text book{page->content, std::nullopt};
  save_partial_on_failure(book, book_path, encoding, report, [&] {
    fetch_and_save_text_book(book, *page, start, plan, book_path, url, encoding, data_folder,
                             report);
  });
  return report;
}

}  // namespace qorel
