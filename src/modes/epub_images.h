#pragma once
// The images of an EPUB book other than its page layout: the cover's download, and the
// illustrations of chapter pages, which are copied into the book so that a reader, who never
// fetches from the net, can show them. An image never makes a chapter fail: one that cannot be
// had leaves its alt text in its place.

#include <optional>
#include <string>
#include <string_view>

#include "modes/epub_layout.h"

namespace qorel {

// Largest image the program downloads, cover or illustration.
inline constexpr std::size_t max_image_bytes = 20u << 20;

// The bytes at `url`, as the cover and the illustrations are downloaded: 20-second time-out,
// the system's proxy settings, no User-Agent of the program's own, at most `max_image_bytes`.
// Throws what `http_get` throws.
std::string download_image(const std::string& url);

// Adds `bytes` to the book as an illustration, as `book_picture_of` makes it, named after the
// bytes stored (the same image shown on many pages is stored once, under the same name in every
// download and update). The file name in the book, or nothing when the bytes are no whole
// picture.
std::optional<std::string> add_illustration(book_in_progress& book, std::string_view bytes);

// The copy in the book of the site's image at `src` (relative to `base_url`), downloaded on
// first use; nothing, after a yellow line, when it cannot be had. Ctrl+C passes.
std::optional<std::string> site_illustration(book_in_progress& book, const std::string& src,
                                             const std::string& base_url);

// The site's markup of a chapter as well-formed XHTML for its page, each image downloaded
// into the book and shown from there. `base_url` is the address the markup's relative links
// are relative to. An image that cannot be downloaded gets a yellow line and leaves its alt text
// (or "[插图]"); Ctrl+C passes.
std::string site_chapter_markup(book_in_progress& book, std::string_view html,
                                const std::string& base_url);

}  // namespace qorel
