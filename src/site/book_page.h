#pragma once
// The book page reader: one book's public page, read into a `book_page` record.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qorel {

// Which fields a reader fills: a text book needs the preamble and the flat chapter list, an EPUB
// book the author, the cover and the directory by volumes.
enum class book_form { text, epub };

// The headers sent with the page request, handed unchanged to every chapter fetch of the book.
struct request_headers {
  std::optional<std::string> user_agent;  // none: no User-Agent of the program's own
};

struct chapter_entry {
  std::string link_text;  // text of the entry's first link, as on the page
  std::string href;       // that link's address as written (empty when it has none)
};

struct volume_entry {
  std::optional<std::string> volume_title;  // absent when the volume names no title
  std::vector<chapter_entry> chapters;
};

struct book_page {
  request_headers headers;
  std::string title;                    // first h1, made safe for file names by `rename`
  std::string info;                     // the information line
  std::string intro;                    // the summary
  std::string content;                  // `text_preamble(title, info, intro)`
  std::vector<chapter_entry> chapters;  // every chapter of the page, in order
  // Where in `chapters` each volume of the directory begins (both forms), for numbering that
  // starts again in a new volume.
  std::vector<std::size_t> volume_starts;
  // EPUB form only:
  std::string author_name;
  std::string img_url;  // cover image address, as the page gives it
  std::vector<volume_entry> volumes;
};

// The page lacks an element the reader needs (what() names it); also an error page of the site.
struct missing_element : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Whether the page must hold the information line. The EPUB update rebuilds a book without it,
// so a page that lacks only that line still serves there; with `skipped`, info and content stay
// empty.
enum class info_line { required, skipped };

// The steps of reading a page's text fields, in the order they are taken.
enum class page_step { title, title_renamed, info, intro, preamble, chapters };

// What a caller of the reader may add to it.
struct page_hooks {
  // Called after each step that succeeded, for a trace of the reading.
  std::function<void(page_step)> on_step;
};

// Reads `html` (UTF-8). Both forms fill title, info, intro, content and
// chapters; the EPUB form also author_name, img_url and volumes. Throws `missing_element`.
book_page parse_book_page(std::string_view html, book_form form,
                          info_line info = info_line::required, const page_hooks& hooks = {});

// Fetches the book page at `url` (20-second time-out, no proxy, any status) with `user_agent`
// and reads it. Throws `http_timeout`, `missing_element`, `http_error` for other transport
// failures, and `user_interrupt`.
book_page get_qorel(const std::string& url, const std::optional<std::string>& user_agent,
                    book_form form = book_form::text, info_line info = info_line::required,
                    const page_hooks& hooks = {});

// How a request for a book page (with what a caller fetches along with it, such as the cover)
// failed; each caller words each kind its own way.
enum class page_failure { timeout, missing_element, connection };

// Whether a transport failure other than a time-out comes back to the caller as
// `page_failure::connection` or is raised (as `http_error`).
enum class connection_failure { reported, raised };

struct failed_page_request {
  page_failure kind;
  std::string what;  // the failure's own text
};

// Runs `request`; a time-out, a missing element and, when `other` is `reported`, any other
// transport failure it raises come back as what failed. Nothing when it succeeded. Ctrl+C and
// all other failures are raised.
std::optional<failed_page_request> request_page(const std::function<void()>& request,
                                                connection_failure other);

}  // namespace qorel
