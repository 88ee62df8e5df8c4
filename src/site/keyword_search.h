#pragma once
// The site's keyword search: the request and the reading of its reply.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "site/endpoints.h"

namespace qorel {

struct found_book {
  std::string name;
  std::string author;
  std::string id;  // decimal digits only: it becomes part of the book page address
  std::string word_count;
};

// The reply lacks what the search needs; what() says what.
struct unreadable_search_reply : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The books the site at `site.site_origin` finds for `keyword`: one request without time-out (the
// search waits as long as the site takes), through the system's proxy, any status. Throws
// `http_timeout`, `http_error`, `unreadable_search_reply` and `user_interrupt`.
std::vector<found_book> search_site(std::string_view keyword, const endpoints& site);

// The books listed in a reply of the search. Throws `unreadable_search_reply`.
std::vector<found_book> read_search_results(const std::string& body);

// `text` percent-encoded as a query value: every byte except A-Z a-z 0-9 - . _ ~ as "%XX".
std::string percent_encode(std::string_view text);

}  // namespace qorel
