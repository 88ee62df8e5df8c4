#pragma once
// The encoding search: the names of the fixed list most similar to a typed name.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorel {

// At most three entries of `offered_encodings()` (a repeated name is a candidate each time) whose
// similarity to `query`, lower-cased, is at least 0.6: highest ratio first, equal ratios by name
// in descending code-point order.
std::vector<std::string_view> similar_encodings(std::string_view query);

// The entry of `offered_encodings()` that `typed` names, compared as Python's codec lookup
// compares names: ASCII letters in either case, "-", "_" and " " alike (a run of them as one,
// none at either end). A name typed exactly as listed is that entry.
std::optional<std::string_view> offered_encoding_named(std::string_view typed);

// Asks for a name until the user picks one of the listed matches; returns it.
std::string get_more_encoding();

}  // namespace qorel
