#include "modes/book_page_read.h"

#include "platform/console.h"
#include "platform/http.h"

namespace qorel {

void report_connection_failure(const std::exception& failure) {
  print_red(std::string("无法连接到小说网站：") + failure.what());
}

std::optional<book_page> read_book_page(const std::string& url,
                                        const std::optional<std::string>& user_agent,
                                        connection_failure other) {
  try {
    return get_qorel(url, user_agent);
  } catch (const http_timeout&) {
    print_red(page_timeout_message);
  } catch (const missing_element&) {
    print_red(page_missing_message);
  } catch (const http_error& failure) {
    if (other == connection_failure::raised) throw;
    report_connection_failure(failure);
  }
  return std::nullopt;
}

}  // namespace qorel
