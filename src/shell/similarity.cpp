#include "shell/similarity.h"

#include <vector>

#include "encoding/utf8.h"

namespace qorel {

std::u32string code_points(std::string_view text) {
  std::u32string out;
  utf8::for_each_step(text, [&](const utf8::step& s, std::size_t) {
    // A bad byte is kept apart from every real character, as a lone byte is.
    out.push_back(s.valid ? s.code_point : 0xDC00 + s.code_point);
  });
  return out;
}

namespace {

struct block {
  std::size_t a = 0;
  std::size_t b = 0;
  std::size_t length = 0;
};

// The longest common block of a[alo, ahi) and b[blo, bhi). Visiting the end points row by row
// and keeping only strictly longer blocks yields the earliest start in `a`, then in `b`.
block longest_block(std::u32string_view a, std::size_t alo, std::size_t ahi, std::u32string_view b,
                    std::size_t blo, std::size_t bhi) {
  block best{alo, blo, 0};
  std::vector<std::size_t> previous(bhi - blo + 1, 0);
  std::vector<std::size_t> current(bhi - blo + 1, 0);
  for (std::size_t i = alo; i < ahi; ++i) {
    for (std::size_t j = blo; j < bhi; ++j) {
      const std::size_t k = a[i] == b[j] ? previous[j - blo] + 1 : 0;
      current[j - blo + 1] = k;
      if (k > best.length) best = {i + 1 - k, j + 1 - k, k};
    }
    std::swap(previous, current);
  }
  return best;
}

std::size_t count_matches(std::u32string_view a, std::size_t alo, std::size_t ahi,
                          std::u32string_view b, std::size_t blo, std::size_t bhi) {
  if (alo >= ahi || blo >= bhi) return 0;
  const block found = longest_block(a, alo, ahi, b, blo, bhi);
  if (found.length == 0) return 0;
  return found.length + count_matches(a, alo, found.a, b, blo, found.b) +
         count_matches(a, found.a + found.length, ahi, b, found.b + found.length, bhi);
}

}  // namespace

std::size_t matching_characters(std::u32string_view a, std::u32string_view b) {
  return count_matches(a, 0, a.size(), b, 0, b.size());
}

bool similarity::at_least(std::size_t numerator, std::size_t denominator) const {
  if (total_length == 0) return denominator >= numerator;  // ratio 1
  return 2 * matches * denominator >= numerator * total_length;
}

int similarity::compare(const similarity& other) const {
  // Both empty counts as 1 = 2/2.
  const std::size_t m1 = total_length == 0 ? 1 : matches;
  const std::size_t t1 = total_length == 0 ? 2 : total_length;
  const std::size_t m2 = other.total_length == 0 ? 1 : other.matches;
  const std::size_t t2 = other.total_length == 0 ? 2 : other.total_length;
  const std::size_t left = m1 * t2;
  const std::size_t right = m2 * t1;
  return left < right ? -1 : (left > right ? 1 : 0);
}

similarity similarity_of(std::u32string_view a, std::u32string_view b) {
  return {matching_characters(a, b), a.size() + b.size()};
}

}  // namespace qorel
