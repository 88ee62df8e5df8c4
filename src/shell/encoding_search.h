#pragma once
// The encoding search: the names of the fixed list most similar to a typed name.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qorel {

// The list the search looks in, in its fixed order. Two names appear twice; each entry is a
// candidate of its own.
extern const std::array<std::string_view, 91> encodings;

// At most three entries of `encodings` whose similarity to `query`, lower-cased, is at least 0.6:
// highest ratio first, equal ratios by name in descending code-point order.
std::vector<std::string_view> similar_encodings(std::string_view query);

// Asks for a name until the user picks one of the listed matches; returns it.
std::string get_more_encoding();

}  // namespace qorel
