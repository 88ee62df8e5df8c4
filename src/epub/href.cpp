/*
 * Turns container paths into hrefs and back, working on "/" separated segments. Resolving and
 * linking both split their paths into views of the caller's strings, compare or stack those
 * segments, and join the result into a new string. Neither does any percent-coding, so callers
 * encode or decode separately.
 */
#include "epub/href.h"

#include <vector>

#include "encoding/percent.h"

namespace qorel {
namespace {

bool stays_in_path(unsigned char c) {
  if (c >= 0x80 || c <= 0x20 || c == 0x7f) return false;
  switch (c) {
    case '"':
    case '#':
    case '%':
    case '<':
    case '>':
    case '?':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
      return false;
    default:
      return true;
  }
}

bool stays_in_href(unsigned char c) { return c == '/' || stays_in_path(c); }

// Empty segments are kept: "a//b" gives "a", "", "b", and an empty path gives one empty segment,
// not none. The views last only as long as the string behind `path`.
std::vector<std::string_view> split_segments(std::string_view path) {
  std::vector<std::string_view> segments;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    segments.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return segments;
}

}  // namespace

std::string encode_href_path(std::string_view path) { return percent_encode(path, stays_in_href); }

std::string decode_href_path(std::string_view href) {
  // Cutting comes before decoding, so an encoded "%23" in a file name is not taken for the start
  // of a fragment.
  return percent_decode(href.substr(0, href.find_first_of("?#")));
}

std::optional<std::string> resolve_path(std::string_view base_folder, std::string_view relative) {
  if (relative.empty() || relative.front() == '/') return std::nullopt;
  std::vector<std::string_view> parts;
  // An empty base must leave the stack empty; a single empty segment would let one ".." climb
  // above the root unnoticed.
  if (!base_folder.empty()) parts = split_segments(base_folder);
  for (std::string_view segment : split_segments(relative)) {
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
      continue;
    }
    parts.push_back(segment);
  }
  if (parts.empty()) return std::nullopt;
  std::string out;
  for (std::string_view part : parts) {
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

std::string_view parent_folder(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

// From "EPUB/text/a.xhtml" to "EPUB/img/b.png#x" the common prefix is "EPUB", one folder is left,
// and the result is "../img/b.png#x".
std::string href_between(std::string_view from_path, std::string_view target) {
  size_t tail_start = target.find_first_of("?#");
  std::string_view tail =
      tail_start == std::string_view::npos ? std::string_view{} : target.substr(tail_start);
  std::string_view target_path = target.substr(0, target.size() - tail.size());

  std::vector<std::string_view> from = split_segments(parent_folder(from_path));
  // Otherwise a document at the root would count as one folder deep and gain a stray "../".
  if (parent_folder(from_path).empty()) from.clear();
  std::vector<std::string_view> to = split_segments(target_path);
  // Keep the last segment of the target (its file name) out of the common prefix.
  size_t common = 0;
  while (common < from.size() && common + 1 < to.size() && from[common] == to[common]) ++common;

  std::string out;
  for (size_t i = common; i < from.size(); ++i) out += "../";
  for (size_t i = common; i < to.size(); ++i) {
    out += to[i];
    if (i + 1 < to.size()) out += '/';
  }
  out += tail;
  return out;
}

}  // namespace qorel
