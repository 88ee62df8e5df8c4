#pragma once
// The book search: find a book on the site by a keyword.

#include <optional>
#include <string>

namespace qorel {

// Asks for a keyword, lists what the site finds and returns the id of the book the user picks;
// nothing when the user pressed Ctrl+C (at a prompt or while the site answers). A failed request
// or an unreadable reply is reported and the keyword asked again.
std::optional<std::string> search();

}  // namespace qorel
