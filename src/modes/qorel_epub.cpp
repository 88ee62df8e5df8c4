#include "modes/qorel_epub.h"

#include <string_view>

#include "epub/epub_writer.h"
#include "epub/xhtml.h"
#include "modes/book_text.h"
#include "modes/epub_images.h"
#include "modes/epub_layout.h"
#include "modes/save_path.h"
#include "platform/console.h"
#include "platform/http.h"
#include "platform/interrupt.h"
#include "site/book_page.h"
#include "site/book_reference.h"
#include "site/chapter_fetch.h"

namespace qorel {
namespace {

// A chapter that fails its three attempts gets no page. Its markup's relative links are
// relative to the chapter's own page on the site.
std::optional<chapter_page> fetch_page(book_in_progress& book, const std::string& page_url,
                                       const chapter_entry& entry, const request_headers& headers,
                                       const fetch_plan& plan) {
  std::optional<chapter_result> chapter = get_api(entry, headers, book_form::epub, plan);
  if (!chapter) return std::nullopt;
  return chapter_page{
      chapter->chapter_title,
      site_chapter_markup(book, chapter->chapter_text, resolve_url(page_url, entry.href))};
}

}  // namespace

book_report qorel_epub(const std::string& url, const std::optional<std::string>& user_agent,
                       int path_choice, const fs::path& config_path,
                       const std::optional<given_output>& given) {
  book_details details;
  details.book_id = book_id_from_url(url);
  details.page_url = url;
  book_report failed = failed_page_report(url, "epub");

  book_page page;
  if (const std::optional<failed_page_request> failure = request_page(
          [&] {
            page = get_qorel(url, user_agent, book_form::epub);
            details.cover = download_image(page.img_url);
          },
          connection_failure::reported)) {
    if (failure->kind == page_failure::timeout) {
      print_red("连接超时，请检查网络连接是否正常。");
    } else {
      print_red("获取详情失败：该小说不存在或禁止网页阅读！（或网络连接异常）");
      // Refused connection, name resolution, TLS: the same words, with the cause.
      if (failure->kind == page_failure::connection) print_red(failure->what);
    }
    return failed;
  }
  failed.title = page.title;
  details.title = page.title;
  details.author_name = page.author_name;
  details.intro = page.intro;

  book_in_progress book;
  try {
    book =
        start_book(details, read_book_assets(), download_style(), id_record_text(details.book_id));
  } catch (const file_error& e) {
    print_red(std::string("发生异常: \n") + e.what());
    failed.mark_failed(e.what());
    return failed;
  }
  // The remembered, default or given location is known now; a book that could not be saved
  // there is not fetched. A picked location is chosen after the chapters, as the dialog comes
  // then.
  std::optional<fs::path> target;
  if (path_choice != 1 || given) {
    target = choose_save_path("epub", save_kind::file, ".epub", path_choice, given, page.title,
                              config_path);
    if (!target_can_be_created(*target, failed)) return failed;
  }
  std::optional<chapter_store> store = open_chapter_store(details.book_id);
  const fetch_plan plan{0.25, store ? &*store : nullptr};
  const bool gathered = add_volumes(book, page.volumes, [&](int, int, const chapter_entry& entry) {
    return fetch_page(book, url, entry, page.headers, plan);
  });
  book_report report = epub_report(book, gathered, details.book_id, page.title);
  if (!gathered) return report;
  epub_book finished = finish_book(std::move(book));

  if (!target)
    target = get_save_path("epub", save_kind::file, ".epub", path_choice, page.title, config_path);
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
  if (store) store->finish();
  return report;
}

}  // namespace qorel
