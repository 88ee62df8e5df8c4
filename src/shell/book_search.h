#pragma once
// The book search: find a book on the site by a keyword.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qorel {

struct found_book {
  std::string name;
  std::string author;
  std::string id;  // decimal digits
  std::string word_count;
};

// The search failed; what() says why in the dialogue's words.
struct search_failed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The site's first page of results for `keyword`. Throws `search_failed`, and `user_interrupt`
// while the site answers.
std::vector<found_book> find_books(const std::string& keyword);

// Asks for a keyword, lists what the site finds and returns the id of the book the user picks;
// nothing when the user pressed Ctrl+C (at a prompt or while the site answers). A failed request
// or an unreadable reply is reported and the keyword asked again.
std::optional<std::string> search();

// `text` percent-encoded as a query value: every byte except A-Z a-z 0-9 - . _ ~ as "%XX".
std::string percent_encode(std::string_view text);

}  // namespace qorel
