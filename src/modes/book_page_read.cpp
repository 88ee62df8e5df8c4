/*
 * Runs a page request and turns a failure into a printed message and a return value. Both readers
 * pass `request_book_page` a lambda that fills their own page by reference, so that page counts
 * only when no failure comes back. The text reader then drops the failure's details, while the
 * EPUB reader returns them beside the page.
 */
#include "modes/book_page_read.h"

#include "modes/epub_images.h"
#include "platform/console.h"

namespace qorel {

std::optional<reported_page_failure> request_book_page(const std::function<void()>& request,
                                                       connection_failure other,
                                                       const page_wording& wording) {
  const std::optional<failed_page_request> failure = request_page(request, other);
  if (!failure) return std::nullopt;
  reported_page_failure reported{failure->kind, {}};
  switch (failure->kind) {
    case page_failure::timeout:
      reported.message = wording.timeout;
      break;
    case page_failure::missing_element:
      reported.message = wording.missing;
      break;
    case page_failure::connection:
      reported.message = std::string(wording.connection);
      // With the cause apart, the returned message holds the wording alone and the cause is only
      // printed; otherwise "无法连接到小说网站：" and the cause form one string.
      if (!wording.connection_cause_apart) reported.message += failure->what;
      break;
  }
  print_red(reported.message);
  // Refused connection, name resolution, TLS: the same words, with the cause below them.
  if (failure->kind == page_failure::connection && wording.connection_cause_apart)
    print_red(failure->what);
  return reported;
}

std::optional<book_page> read_book_page(const std::string& url,
                                        const std::optional<std::string>& user_agent,
                                        connection_failure other, const page_hooks& hooks) {
  std::optional<book_page> page;
  // A value here means failure, already printed.
  if (request_book_page(
          [&] { page = get_qorel(url, user_agent, book_form::text, info_line::required, hooks); },
          other, download_page_wording))
    return std::nullopt;
  return page;
}

epub_page_read read_epub_book_page(book_details& details,
                                   const std::optional<std::string>& user_agent, info_line info,
                                   const page_wording& wording,
                                   const std::function<void(std::string)>& on_stage) {
  epub_page_read read;
  read.failure = request_book_page(
      [&] {
        if (on_stage) on_stage("读取小说页面 " + details.page_url);
        read.page = get_qorel(details.page_url, user_agent, book_form::epub, info);
        if (on_stage) on_stage("下载封面 " + read.page.img_url);
        // Inside the request, so a cover failure given back by `request_page` fails the whole
        // read, although `read.page` is filled by then.
        details.cover = download_image(read.page.img_url);
      },
      connection_failure::reported, wording);
  if (read.failure) return read;
  // Must precede the copies below, or `details` would keep the title, author and intro in the
  // unconverted script.
  convert_book_page(details.options, read.page);
  details.title = read.page.title;
  details.author_name = read.page.author_name;
  details.intro = read.page.intro;
  return read;
}

}  // namespace qorel
