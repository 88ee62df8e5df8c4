#pragma once
// The Ratcliff/Obershelp similarity of two texts, counted in code points.

#include <cstddef>
#include <string>
#include <string_view>

namespace qorel {

// The code points of UTF-8 text. A byte that does not start a valid sequence counts as one
// character of its own, so that every typed byte weighs in the ratio.
std::u32string code_points(std::string_view text);

// The number of matching characters: the longest common block (earliest in `a`, then earliest in
// `b`), plus the matches left of it and right of it, found the same way.
std::size_t matching_characters(std::u32string_view a, std::u32string_view b);

// The ratio 2*M / (|a| + |b|) as an exact fraction; 1 when both are empty.
struct similarity {
  std::size_t matches = 0;
  std::size_t total_length = 0;

  // At least `numerator` / `denominator`, compared exactly.
  bool at_least(std::size_t numerator, std::size_t denominator) const;
  // -1, 0 or 1 as this ratio is below, equal to or above `other`.
  int compare(const similarity& other) const;
};

similarity similarity_of(std::u32string_view a, std::u32string_view b);

}  // namespace qorel
