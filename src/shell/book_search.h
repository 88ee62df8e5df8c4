#pragma once
// The book search: find a book on the site by a keyword.

#include <optional>
#include <string>
#include <vector>

#include "site/keyword_search.h"

namespace qorel {

// The site's results for `keyword`, or nothing after reporting in red why there are none (the
// request failed or the reply is unreadable). Throws `user_interrupt` while the site answers.
std::optional<std::vector<found_book>> find_books(const std::string& keyword);

// Asks for a keyword, lists what the site finds and returns the id of the book the user picks;
// nothing when the user pressed Ctrl+C (at a prompt or while the site answers). A failed request
// or an unreadable reply is reported and the keyword asked again.
std::optional<std::string> search();

}  // namespace qorel
