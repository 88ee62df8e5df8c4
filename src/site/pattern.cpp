#include "site/pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

#include "encoding/utf8.h"

namespace qorel {
namespace {

struct match_data_deleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using match_data_ptr = std::unique_ptr<pcre2_match_data, match_data_deleter>;

std::string error_text(int code) {
  PCRE2_UCHAR buffer[256];
  pcre2_get_error_message(code, buffer, sizeof buffer);
  return reinterpret_cast<const char*>(buffer);
}

// One result vector per thread, large enough for any of our patterns' groups.
pcre2_match_data* scratch_match_data() {
  thread_local match_data_ptr data(pcre2_match_data_create(16, nullptr));
  return data.get();
}

}  // namespace

pattern::pattern(std::string_view expression) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  // "." stops at LF only, whatever newline convention the library was built with.
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  pcre2_set_newline(context, PCRE2_NEWLINE_LF);
  code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(),
                        PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset, context);
  pcre2_compile_context_free(context);
  if (code_ == nullptr) {
    throw pattern_error("pattern " + std::string(expression) + " at " + std::to_string(offset) +
                        ": " + error_text(error));
  }
  pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);  // without JIT support matching is just slower
}

pattern::~pattern() { pcre2_code_free(code_); }

std::optional<match_span> pattern::find(std::string_view subject, std::size_t from,
                                        int group) const {
  if (from > subject.size()) return std::nullopt;
  pcre2_match_data* data = scratch_match_data();
  int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from, 0,
                       data, nullptr);
  if (rc <= group) return std::nullopt;  // no match, an error, or the group did not take part
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  const auto start = static_cast<std::size_t>(2) * static_cast<std::size_t>(group);
  if (ovector[start] == PCRE2_UNSET) return std::nullopt;
  return match_span{ovector[start], ovector[start + 1]};
}

std::string pattern::replace_all(std::string_view subject, std::string_view replacement) const {
  std::string result;
  result.reserve(subject.size());
  std::size_t copied = 0;
  std::size_t from = 0;
  while (auto match = find(subject, from)) {
    result.append(subject, copied, match->begin - copied);
    result.append(replacement);
    copied = match->end;
    if (match->end > match->begin) {
      from = match->end;
    } else {
      // An empty match: step over one whole character so the search moves on.
      if (match->end >= subject.size()) break;
      const std::size_t next = match->end + utf8::decode(subject, match->end).length;
      result.append(subject, match->end, next - match->end);
      copied = from = next;
    }
  }
  result.append(subject, copied);
  return result;
}

}  // namespace qorel
