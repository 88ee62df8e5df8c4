/*
 * Fetches a book page in its text form and turns the failures reported by the request into one red
 * message and an empty result, so callers need only test the optional.
 */
#include "modes/book_page_read.h"

#include "platform/console.h"

namespace qorel {

std::optional<book_page> read_book_page(const std::string& url,
                                        const std::optional<std::string>& user_agent,
                                        connection_failure other, const page_hooks& hooks) {
  std::optional<book_page> page;
  const std::optional<failed_page_request> failure = request_page(
      [&] { page = get_qorel(url, user_agent, book_form::text, info_line::required, hooks); },
      other);
  // No failure means the lambda ran through and `page` holds what it fetched.
  if (!failure) return page;
  switch (failure->kind) {
    case page_failure::timeout:
      print_red(page_timeout_message);
      break;
    case page_failure::missing_element:
      print_red(page_missing_message);
      break;
    case page_failure::connection:
      print_red("无法连接到小说网站：" + failure->what);
      break;
  }
  return std::nullopt;
}

}  // namespace qorel
