#pragma once
// Book and chapter references: what a user types or a list holds, turned into a book id; the
// canonical book page address; the chapter id of a directory link.

#include <optional>
#include <string>
#include <string_view>

#include "site/endpoints.h"

namespace qorel {

enum class reference_outcome {
  book_id,                // an id was found
  link_not_recognisable,  // a book page or share link, but without an id where one belongs
  not_recognised,         // anything else, the empty text included
};

struct book_reference {
  reference_outcome outcome = reference_outcome::not_recognised;
  std::string id;  // decimal digits; set only for `reference_outcome::book_id`
};

// Tried in this order, against `site`:
// 1. the whole text is ASCII digits: that is the id;
// 2. the text holds the book-page marker (host and port of `site_origin`, then "/page/"): the
//    digits right after its first occurrence that has digits;
// 3. the text holds `share_link_host`: the digits of the first "book_id=<digits>&".
// Nothing is trimmed; the caller decides that.
book_reference parse_book_reference(std::string_view text, const endpoints& site);

// `site_origin` + "/page/" + `book_id`.
std::string book_page_url(std::string_view book_id, const endpoints& site);

// The book id of a book page address: the id the address gives as a reference, else its first
// run of digits (the site's origin holds none). Empty when it has no digits.
std::string book_id_from_url(std::string_view url, const endpoints& site);

// The chapter id of a directory link as the chapter fetch takes it: the digits after the first
// "/reader/" that digits follow. Nothing when there is no such place.
std::optional<std::string> chapter_id_from_href(std::string_view href);

// The chapter id as the update takes it: `href` resolved against `page_url`, then the digits
// after the first "/" that a digit follows directly. Nothing when there is no such place.
std::optional<std::string> resolved_chapter_id(std::string_view page_url, std::string_view href);

// `reference` resolved against the absolute address `base` by the rules of RFC 3986 (section 5).
std::string resolve_url(std::string_view base, std::string_view reference);

}  // namespace qorel
