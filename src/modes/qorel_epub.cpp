#include "modes/qorel_epub.h"

#include <cctype>
#include <string_view>

#include "epub/epub_writer.h"
#include "epub/xhtml.h"
#include "modes/epub_layout.h"
#include "modes/save_path.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/http.h"
#include "platform/interrupt.h"
#include "site/book_page.h"
#include "site/book_reference.h"
#include "site/chapter_fetch.h"

namespace qorel {
namespace {

// A chapter that fails its three attempts gets no page.
std::optional<chapter_page> fetch_page(const chapter_entry& entry, const request_headers& headers) {
  pause(0.25);
  std::optional<chapter_result> chapter = get_api(entry, headers, book_form::epub);
  if (!chapter) return std::nullopt;
  return chapter_page{chapter->chapter_title, to_xhtml_fragment(chapter->chapter_text)};
}

}  // namespace

book_report qorel_epub(const std::string& url, const std::optional<std::string>& user_agent,
                       int path_choice, const fs::path& config_path,
                       const std::optional<given_output>& given) {
  book_details details;
  details.book_id = book_id_from_page_url(url);
  details.page_url = url;
  book_report failed = failed_page_report(url, "epub");

  book_page page;
  try {
    page = get_qorel(url, user_agent, book_form::epub);
    details.cover = download_cover(page.img_url);
  } catch (const http_timeout&) {
    print_red("连接超时，请检查网络连接是否正常。");
    return failed;
  } catch (const missing_element&) {
    print_red("获取详情失败：该小说不存在或禁止网页阅读！（或网络连接异常）");
    return failed;
  } catch (const http_error& e) {
    // Refused connection, name resolution, TLS: the same words, with the cause.
    print_red("获取详情失败：该小说不存在或禁止网页阅读！（或网络连接异常）");
    print_red(e.what());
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
  const bool gathered = add_volumes(book, page.volumes, [&](int, int, const chapter_entry& entry) {
    return fetch_page(entry, page.headers);
  });
  book_report report = std::move(book.counts);
  report.book_id = details.book_id;
  report.title = page.title;
  report.format = "epub";
  if (!gathered) {
    report.status = book_status::failed;
    return report;
  }
  epub_book finished = finish_book(std::move(book));

  report.file = choose_save_path("epub", save_kind::file, ".epub", path_choice, given, page.title,
                                 config_path);
  try {
    write_epub(finished, path_string(report.file));
  } catch (const epub_write_error& e) {
    print_red("文件保存失败: " + path_string(report.file));
    print_red(e.what());
    report.mark_failed(e.what());
    return report;
  }
  report.mark_written();
  print_completeness(report);
  print("文件已保存！");
  return report;
}

}  // namespace qorel
