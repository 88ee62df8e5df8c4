#include "shell/version_order.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "encoding/utf8.h"
#include "shell/answers.h"
#include "site/text_helpers.h"

namespace qorel {
namespace {

// Numbers are kept as digit texts without leading zeros, so that no length overflows.
using number = std::string;

int compare_numbers(const number& a, const number& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a < b ? -1 : (a > b ? 1 : 0);
}

struct pre_release {
  int rank = 0;  // a 0, b 1, rc 2
  number value;
};

struct local_segment {
  bool numeric = false;
  std::string text;  // lower case, or a number
};

struct version {
  number epoch;
  std::vector<number> release;
  std::optional<pre_release> pre;
  std::optional<number> post;
  std::optional<number> dev;
  std::optional<std::vector<local_segment>> local;
};

// A cursor over the lower-cased text; each optional part is tried and undone when it fails.
class reader {
 public:
  // A copy, not a moved-in string: GCC 12 takes a moved short string's bytes for uninitialized
  // in `take` (-Wmaybe-uninitialized, a false alarm).
  explicit reader(std::string_view text) : text_(text) {}

  bool done() const { return at_ == text_.size(); }
  std::size_t mark() const { return at_; }
  void reset(std::size_t mark) { at_ = mark; }

  bool take(std::string_view word) {
    if (text_.compare(at_, word.size(), word) != 0) return false;
    at_ += word.size();
    return true;
  }
  bool take_separator() {
    if (done()) return false;
    const char c = text_[at_];
    if (c == '.' || c == '-' || c == '_') {
      ++at_;
      return true;
    }
    return false;
  }
  std::optional<number> take_number() {
    const std::size_t start = at_;
    while (!done() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    if (at_ == start) return std::nullopt;
    const std::size_t first = text_.find_first_not_of('0', start);
    if (first == std::string::npos || first >= at_) return number();
    return text_.substr(first, at_ - first);
  }
  std::string take_alnum() {
    const std::size_t start = at_;
    while (!done() &&
           ((text_[at_] >= '0' && text_[at_] <= '9') || (text_[at_] >= 'a' && text_[at_] <= 'z')))
      ++at_;
    return text_.substr(start, at_ - start);
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

// "[sep] marker [sep] [number]" with the first marker of `markers` that fits; longer spellings
// come first in the lists so that "preview" is not read as "pre" followed by "view". A separator
// after the marker may stand without a number: every later part has an optional separator of its
// own, so taking it here never stops a later part from matching.
struct marker {
  std::string_view word;
  int rank;
};

std::optional<std::pair<int, number>> take_marked(reader& in,
                                                  std::initializer_list<marker> markers) {
  const std::size_t start = in.mark();
  in.take_separator();
  for (const marker& m : markers) {
    if (!in.take(m.word)) continue;
    in.take_separator();
    return std::pair{m.rank, in.take_number().value_or(number())};
  }
  in.reset(start);
  return std::nullopt;
}

[[noreturn]] void fail(std::string_view text) {
  throw invalid_version("不是有效的版本号：" + std::string(text));
}

version parse_version(std::string_view original) {
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::string_view trimmed = original;
  while (!trimmed.empty() && blank(trimmed.front())) trimmed.remove_prefix(1);
  while (!trimmed.empty() && blank(trimmed.back())) trimmed.remove_suffix(1);

  const std::string lowered = ascii_lower(trimmed);
  reader in(lowered);
  version v;
  in.take("v");

  const std::size_t before_epoch = in.mark();
  if (auto epoch = in.take_number(); epoch && in.take("!")) {
    v.epoch = *epoch;
  } else {
    in.reset(before_epoch);
  }

  auto first = in.take_number();
  if (!first) fail(original);
  v.release.push_back(*first);
  for (;;) {
    const std::size_t before = in.mark();
    if (!in.take(".")) break;
    auto next = in.take_number();
    if (!next) {
      in.reset(before);
      break;
    }
    v.release.push_back(*next);
  }

  if (auto pre = take_marked(in, {{"alpha", 0},
                                  {"a", 0},
                                  {"beta", 1},
                                  {"b", 1},
                                  {"rc", 2},
                                  {"c", 2},
                                  {"preview", 2},
                                  {"pre", 2}})) {
    v.pre = pre_release{pre->first, pre->second};
  }

  const std::size_t before_post = in.mark();
  if (in.take("-")) {
    if (auto n = in.take_number())
      v.post = *n;
    else
      in.reset(before_post);
  }
  if (!v.post) {
    if (auto post = take_marked(in, {{"post", 0}, {"rev", 0}, {"r", 0}})) v.post = post->second;
  }

  if (auto dev = take_marked(in, {{"dev", 0}})) v.dev = dev->second;

  if (in.take("+")) {
    std::vector<local_segment> segments;
    do {
      std::string segment = in.take_alnum();
      if (segment.empty()) fail(original);
      const bool numeric = is_decimal_digits(segment);
      if (numeric) {
        const std::size_t nonzero = segment.find_first_not_of('0');
        segment = nonzero == std::string::npos ? "" : segment.substr(nonzero);
      }
      segments.push_back({numeric, segment});
    } while (in.take_separator());
    v.local = std::move(segments);
  }

  if (!in.done()) fail(original);
  return v;
}

int sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

int compare_release(const std::vector<number>& a, const std::vector<number>& b) {
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const number zero;
    const int c = compare_numbers(i < a.size() ? a[i] : zero, i < b.size() ? b[i] : zero);
    if (c != 0) return c;
  }
  return 0;
}

// Where the pre-release part puts a version among the others of its release: a version with
// only a development part before every pre-release, a final or post release after them all.
int compare_pre(const version& a, const version& b) {
  const auto place = [](const version& v) {
    if (v.pre) return 1;
    if (!v.post && v.dev) return 0;
    return 2;
  };
  if (place(a) != place(b)) return place(a) < place(b) ? -1 : 1;
  if (!a.pre) return 0;
  if (a.pre->rank != b.pre->rank) return a.pre->rank < b.pre->rank ? -1 : 1;
  return compare_numbers(a.pre->value, b.pre->value);
}

int compare_local(const std::optional<std::vector<local_segment>>& a,
                  const std::optional<std::vector<local_segment>>& b) {
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  const std::size_t n = std::min(a->size(), b->size());
  for (std::size_t i = 0; i < n; ++i) {
    const local_segment& x = (*a)[i];
    const local_segment& y = (*b)[i];
    if (x.numeric != y.numeric) return x.numeric ? 1 : -1;
    const int c = x.numeric ? compare_numbers(x.text, y.text) : sign(x.text.compare(y.text));
    if (c != 0) return c;
  }
  if (a->size() != b->size()) return a->size() < b->size() ? -1 : 1;
  return 0;
}

}  // namespace

int compare_versions(std::string_view version1, std::string_view version2) {
  const version a = parse_version(version1);
  const version b = parse_version(version2);
  if (int c = compare_numbers(a.epoch, b.epoch)) return c;
  if (int c = compare_release(a.release, b.release)) return c;
  if (int c = compare_pre(a, b)) return c;
  if (a.post.has_value() != b.post.has_value()) return a.post ? 1 : -1;
  if (a.post) {
    if (int c = compare_numbers(*a.post, *b.post)) return c;
  }
  if (a.dev.has_value() != b.dev.has_value()) return a.dev ? -1 : 1;
  if (a.dev) {
    if (int c = compare_numbers(*a.dev, *b.dev)) return c;
  }
  return compare_local(a.local, b.local);
}

}  // namespace qorel
