#pragma once
// Reading the book page at the start of a text download, with the download modes' messages for
// a page that cannot be read.

#include <optional>
#include <string>
#include <string_view>

#include "site/book_page.h"

namespace qorel {

inline constexpr std::string_view page_timeout_message = "连接超时，请检查网络连接是否正常。";
inline constexpr std::string_view page_missing_message =
    "获取详情失败：该小说不存在或禁止网页阅读！（或网络连接异常）";

// The text form of the page at `url`. A time-out or a page without the expected elements is
// reported in red and gives nothing; so does any other transport failure when `other` is
// `connection_failure::reported` (otherwise it is raised as `http_error`).
std::optional<book_page> read_book_page(const std::string& url,
                                        const std::optional<std::string>& user_agent,
                                        connection_failure other, const page_hooks& hooks = {});

}  // namespace qorel
