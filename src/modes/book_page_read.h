#pragma once
// Reading the book page at the start of a download or an update: one step for every caller,
// each with its own words for a page that cannot be read.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "modes/epub_layout.h"
#include "site/book_page.h"

namespace qorel {

inline constexpr std::string_view page_timeout_message = "连接超时，请检查网络连接是否正常。";
inline constexpr std::string_view page_missing_message =
    "获取详情失败：该小说不存在或禁止网页阅读！（或网络连接异常）";

// How a caller words a book page that could not be read, one red line per failure (a connection
// failure gets a second line when `connection_cause_apart`).
struct page_wording {
  std::string_view timeout;
  std::string_view missing;
  // Followed by the failure's own text on the same line, or on a line of its own.
  std::string_view connection;
  bool connection_cause_apart = false;
};

// The text downloads' words, the EPUB download's and the updates'.
inline constexpr page_wording download_page_wording{page_timeout_message, page_missing_message,
                                                    "无法连接到小说网站："};
inline constexpr page_wording epub_download_page_wording{page_timeout_message, page_missing_message,
                                                         page_missing_message, true};
inline constexpr page_wording update_page_wording{
    page_timeout_message, "该小说已不存在或禁止网页阅读！（或网络连接异常）",
    "无法连接到小说网站："};

// A book page request that failed, already reported: its kind and the first line printed.
struct reported_page_failure {
  page_failure kind;
  std::string message;
};

// Runs `request` (the page, and what the caller fetches with it) as `request_page` does; a
// failure it gives back is printed in red in `wording` and returned.
std::optional<reported_page_failure> request_book_page(const std::function<void()>& request,
                                                       connection_failure other,
                                                       const page_wording& wording);

// The text form of the page at `url`, a failure reported in the downloads' words. A time-out or
// a page without the expected elements gives nothing; so does any other transport failure when
// `other` is `connection_failure::reported` (otherwise it is raised as `http_error`).
std::optional<book_page> read_book_page(const std::string& url,
                                        const std::optional<std::string>& user_agent,
                                        connection_failure other, const page_hooks& hooks = {});

// The EPUB form of the book page at `details.page_url` and the book's cover: on success the
// page in the script of `details.options`, with title, author, intro and cover in `details`; else
// the failure, reported in `wording`. `on_stage` is told each stage (the page with its address,
// then the cover with its address) before it begins, for the EPUB update's report of a failure.
struct epub_page_read {
  book_page page;
  std::optional<reported_page_failure> failure;
};
epub_page_read read_epub_book_page(book_details& details,
                                   const std::optional<std::string>& user_agent, info_line info,
                                   const page_wording& wording,
                                   const std::function<void(std::string)>& on_stage = {});

}  // namespace qorel
