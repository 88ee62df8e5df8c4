/*
 * Cuts tags out of text in one pass from left to right, without a regular expression engine. In
 * both removals `copied` marks the first byte not yet written out or dropped: a match appends the
 * text before it and moves `copied` behind it, and the rest follows after the loop.
 */
#include "site/markup_removal.h"

#include "encoding/utf8.h"

namespace qorel {
namespace {

bool is_ascii_word(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// "." matches every character of `between`: no LF, and valid UTF-8 only, since the matcher
// never takes a bad byte for a character.
bool dots_match(std::string_view between) {
  bool ascii = true;
  for (const char c : between) {
    if (c == '\n') return false;
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  }
  if (ascii) return true;
  for (std::size_t i = 0; i < between.size();) {
    const utf8::step step = utf8::decode(between, i);
    if (!step.valid) return false;
    i += step.length;
  }
  return true;
}

}  // namespace

std::optional<std::string> remove_simple_tags(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    std::size_t name = at + 1;
    if (name < text.size() && text[name] == '/') ++name;
    std::size_t end = name;
    while (end < text.size() && is_ascii_word(text[end])) ++end;
    if (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) return std::nullopt;
    // Not a tag, so the search goes on at the very next byte: in "<<p>>" the first "<" stays,
    // "<p>" goes, and "<>" is left.
    if (end == name || end >= text.size() || text[end] != '>') continue;
    out.append(text, copied, at - copied);
    copied = end + 1;
    at = end;
  }
  out.append(text, copied);
  return out;
}

std::string remove_spans(std::string_view text, std::string_view start, std::string_view end) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t at = text.find(start); at != std::string_view::npos;
       at = text.find(start, at + 1)) {
    const std::size_t inner = at + start.size();
    const std::size_t line_end = text.find('\n', inner);
    const std::size_t close = text.find(end, inner);
    // An empty `end` is found at `inner` itself, so just `start` is removed, even when an LF
    // follows directly.
    if (close == std::string_view::npos || (line_end != std::string_view::npos && close > line_end))
      continue;
    if (!dots_match(text.substr(inner, close - inner))) continue;
    out.append(text, copied, at - copied);
    copied = close + end.size();
    // The loop adds one, so the search resumes exactly at `copied` and a match that touches this
    // one is found too.
    at = copied - 1;
  }
  out.append(text, copied);
  return out;
}

}  // namespace qorel
