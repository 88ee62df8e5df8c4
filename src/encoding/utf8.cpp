#include "encoding/utf8.h"

#include <simdjson.h>

namespace qorel::utf8 {
namespace {

// Valid text, nearly every text the program reads (a chapter reply is some 10 KB), is checked
// with SIMD instructions at many bytes a cycle, not step by step.
bool valid_at_once(std::string_view text) {
  return simdjson::validate_utf8(text.data(), text.size());
}

}  // namespace

void append_sanitized(std::string_view text, std::string_view replacement, std::string& out) {
  if (valid_at_once(text)) {
    out.append(text);
    return;
  }
  std::size_t run_start = 0;
  for_each_step(text, [&](const step& s, std::size_t i) {
    if (s.valid) return;
    out.append(text.substr(run_start, i - run_start));
    out += replacement;
    run_start = i + 1;
  });
  out.append(text.substr(run_start));
}

std::string sanitize(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_sanitized(text, replacement_character, out);
  return out;
}

std::u32string code_points(std::string_view text) {
  std::u32string result;
  if (text.size() > 16) {
    std::size_t leads = 0;
    // Counts the bytes that aren't continuation bytes. Each valid sequence has exactly one, so the
    // reserve covers the result even if bad lead bytes inflate it.
    for (const char ch : text) leads += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    result.reserve(leads);
  }
  for_each_step(text, [&](const step& s, std::size_t) {
    if (s.valid) result.push_back(s.code_point);
  });
  return result;
}

bool is_valid(std::string_view text) { return valid_at_once(text); }

}  // namespace qorel::utf8

namespace qorel {

bool is_decimal_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace qorel
