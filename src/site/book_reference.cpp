/*
 * Turns typed text and page links into book and chapter ids, and builds and resolves the addresses
 * they come from. A book reference is matched against one form after another, the searches sharing
 * a scan for a marker with digits right behind it. A chapter id is read either from the link as
 * written or from the link after `resolve_url` has split it, merged it with the page address and
 * joined it again. Ids stay text throughout, so leading zeros and lengths beyond an integer type
 * survive.
 */
#include "site/book_reference.h"

#include <cctype>

namespace qorel {
namespace {

// Compares with ASCII characters directly, so the locale plays no part and the UTF-8 bytes of
// full-width digits do not match.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// `from` may equal the size of the text, as when a marker ends it; the run is then 0 long.
std::size_t digit_run(std::string_view text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size() && is_digit(text[end])) ++end;
  return end - from;
}

// The digits right after the first occurrence of `marker` that digits follow.
std::optional<std::string> digits_after(std::string_view text, std::string_view marker) {
  // A marker without digits does not end the search, which resumes one character further on: with
  // "/reader/", the text "/reader/x/reader/789/" fails at "x" and then yields "789".
  for (auto at = text.find(marker); at != std::string_view::npos; at = text.find(marker, at + 1)) {
    std::size_t start = at + marker.size();
    if (std::size_t length = digit_run(text, start); length > 0)
      return std::string(text.substr(start, length));
  }
  return std::nullopt;
}

// The digits of the first "book_id=<digits>&".
std::optional<std::string> share_link_id(std::string_view text) {
  constexpr std::string_view key = "book_id=";
  for (auto at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
    std::size_t start = at + key.size();
    std::size_t length = digit_run(text, start);
    // The length test comes before the index, so digits that end the text are not read past. They
    // do not count either, since the "&" is required: "book_id=&book_id=55&" gives "55", but a
    // final "book_id=123" gives nothing.
    if (length > 0 && start + length < text.size() && text[start + length] == '&')
      return std::string(text.substr(start, length));
  }
  return std::nullopt;
}

// An address split into the five parts of RFC 3986; a part that is absent differs from an empty
// one.
struct url_parts {
  std::optional<std::string> scheme, authority;
  std::string path;
  std::optional<std::string> query, fragment;
};

// Cuts the parts off in a fixed order: scheme and authority from the front, then the fragment,
// then the query; what is left is the path.
url_parts split_url(std::string_view text) {
  url_parts parts;
  // A colon ends a scheme only if it comes before any "/", "?" or "#" and is not the first
  // character, so "/a:b" has no scheme.
  if (auto colon = text.find_first_of(":/?#");
      colon != std::string_view::npos && colon > 0 && text[colon] == ':') {
    parts.scheme = std::string(text.substr(0, colon));
    text.remove_prefix(colon + 1);
  }
  if (text.starts_with("//")) {
    text.remove_prefix(2);
    // Without a delimiter the search gives npos, which `min` turns into the text's length: "//g"
    // has the authority "g" and an empty path.
    auto end = std::min(text.find_first_of("/?#"), text.size());
    parts.authority = std::string(text.substr(0, end));
    text.remove_prefix(end);
  }
  // The fragment must go before the query is looked for, because a "?" after the "#" belongs to
  // the fragment.
  if (auto hash = text.find('#'); hash != std::string_view::npos) {
    parts.fragment = std::string(text.substr(hash + 1));
    text = text.substr(0, hash);
  }
  if (auto question = text.find('?'); question != std::string_view::npos) {
    parts.query = std::string(text.substr(question + 1));
    text = text.substr(0, question);
  }
  parts.path = std::string(text);
  return parts;
}

// Moves the path to `output` segment by segment. For "/b/c/../g", "/b" and "/c" are copied,
// "/../g" shrinks to "/g" while "/c" is dropped, and the result is "/b/g".
std::string remove_dot_segments(std::string_view input) {
  std::string output;
  // Does nothing to an empty output, so ".." segments beyond the root are simply used up.
  auto drop_last_segment = [&output] {
    auto slash = output.rfind('/');
    output.erase(slash == std::string::npos ? 0 : slash);
  };
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./") || input.starts_with("/./")) {
      // Two characters fit both forms: "./g" becomes "g", and "/./g" becomes "/g", whose slash
      // begins the next segment.
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../")) {
      input.remove_prefix(3);
      drop_last_segment();
    } else if (input == "/..") {
      input = "/";
      drop_last_segment();
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      // The search skips a leading slash, so the segment takes its own slash along and leaves the
      // next one; at least one character goes each time, which ends the loop.
      auto end = input.find('/', input.front() == '/' ? 1 : 0);
      if (end == std::string_view::npos) end = input.size();
      output.append(input.substr(0, end));
      input.remove_prefix(end);
    }
  }
  return output;
}

// Puts the reference in place of what follows the base's last slash: "/b/c/d;p" with "g" gives
// "/b/c/g".
std::string merge_paths(const url_parts& base, std::string_view reference_path) {
  // Appended, not `"/" + ...`: GCC 12 warns about that (-Wrestrict, a false alarm).
  if (base.authority && base.path.empty()) return std::string(1, '/').append(reference_path);
  auto slash = base.path.rfind('/');
  std::string merged = slash == std::string::npos ? "" : base.path.substr(0, slash + 1);
  return merged + std::string(reference_path);
}

std::string join_url(const url_parts& parts) {
  std::string result;
  if (parts.scheme) result += *parts.scheme + ":";
  if (parts.authority) result += "//" + *parts.authority;
  result += parts.path;
  if (parts.query) result += "?" + *parts.query;
  if (parts.fragment) result += "#" + *parts.fragment;
  return result;
}

}  // namespace

book_reference parse_book_reference(std::string_view text, const endpoints& site) {
  // The empty text needs its own test, as its digit run of 0 equals its size.
  if (!text.empty() && digit_run(text, 0) == text.size())
    return {reference_outcome::book_id, std::string(text)};

  const std::string marker = origin_host(site.site_origin) + "/page/";
  // Once the marker is found the answer is final; a share link elsewhere in the same text is not
  // tried.
  if (text.find(marker) != std::string_view::npos) {
    if (auto id = digits_after(text, marker)) return {reference_outcome::book_id, *id};
    return {reference_outcome::link_not_recognisable, {}};
  }

  const std::string& share_host = site.share_link_host;
  // An empty host would be found in any text, so it has to be ruled out first.
  if (!share_host.empty() && text.find(share_host) != std::string_view::npos) {
    if (auto id = share_link_id(text)) return {reference_outcome::book_id, *id};
    return {reference_outcome::link_not_recognisable, {}};
  }
  return {};
}

std::string book_page_url(std::string_view book_id, const endpoints& site) {
  return site.site_origin + "/page/" + std::string(book_id);
}

std::optional<std::string> chapter_id_from_href(std::string_view href) {
  return digits_after(href, "/reader/");
}

std::optional<std::string> resolved_chapter_id(std::string_view page_url, std::string_view href) {
  return digits_after(resolve_url(page_url, href), "/");
}

std::string resolve_url(std::string_view base_text, std::string_view reference_text) {
  const url_parts base = split_url(base_text);
  const url_parts reference = split_url(reference_text);
  url_parts target;
  if (reference.scheme) {
    target = reference;
    target.path = remove_dot_segments(reference.path);
  } else {
    if (reference.authority) {
      target.authority = reference.authority;
      target.path = remove_dot_segments(reference.path);
      target.query = reference.query;
    } else {
      // An empty path keeps the base's path, and its query too unless the reference brings one: on
      // "/c/d;p?q", "?y" gives "/c/d;p?y" and "" gives "/c/d;p?q".
      if (reference.path.empty()) {
        target.path = base.path;
        target.query = reference.query ? reference.query : base.query;
      } else {
        target.path = remove_dot_segments(
            reference.path.front() == '/' ? reference.path : merge_paths(base, reference.path));
        target.query = reference.query;
      }
      target.authority = base.authority;
    }
    target.scheme = base.scheme;
  }
  // Set after the branches for them all: the base's own fragment is never carried over.
  target.fragment = reference.fragment;
  return join_url(target);
}

std::string book_id_from_url(std::string_view url, const endpoints& site) {
  book_reference reference = parse_book_reference(url, site);
  if (reference.outcome == reference_outcome::book_id) return reference.id;
  // Reached for addresses that give no id as a reference. Without digits both indexes stop at the
  // end and the result is empty; the casts are there because `isdigit` is undefined for negative
  // character values.
  std::size_t start = 0;
  while (start < url.size() && !std::isdigit(static_cast<unsigned char>(url[start]))) ++start;
  std::size_t end = start;
  while (end < url.size() && std::isdigit(static_cast<unsigned char>(url[end]))) ++end;
  return std::string(url.substr(start, end - start));
}

}  // namespace qorel
