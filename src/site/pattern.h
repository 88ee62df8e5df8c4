#pragma once
// Regular expressions as the site's texts need them: PCRE2 in UTF mode with Unicode properties,
// so `\w` and `\d` cover the letters and digits of every script. A pattern is compiled once, when
// constructed; keep it in a function-local static and reuse it.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct pcre2_real_code_8;

namespace qorel {

// A pattern that does not compile (a programming error, never caused by input).
struct pattern_error : std::logic_error {
  using std::logic_error::logic_error;
};

// Where a match (or one of its groups) lies in the subject, in bytes.
struct match_span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

class pattern {
 public:
  // `expression` in PCRE2 syntax. Subjects that are not valid UTF-8 are matched as far as they
  // are valid instead of failing.
  explicit pattern(std::string_view expression);
  ~pattern();
  pattern(const pattern&) = delete;
  pattern& operator=(const pattern&) = delete;

  // The first match at or after byte `from`; `group` 0 is the whole match.
  std::optional<match_span> find(std::string_view subject, std::size_t from = 0,
                                 int group = 0) const;

  // `subject` with every match, left to right without overlap, replaced by `replacement`
  // (taken literally).
  std::string replace_all(std::string_view subject, std::string_view replacement = {}) const;

 private:
  pcre2_real_code_8* code_;
};

}  // namespace qorel
