#pragma once
// The chapter fetch: one chapter's content from the site's content API, with up to three
// attempts, cut out of its document and delivered as markup (EPUB) or plain text.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "site/book_page.h"
#include "site/endpoints.h"
#include "store/chapter_store.h"

namespace qorel {

struct http_reply;

struct chapter_result {
  std::string chapter_title;  // the link text through `rename`
  std::string chapter_text;   // the article's HTML (EPUB form) or its plain text (text form)
  std::string chapter_id;
};

// The directory entry's link holds no "/reader/" followed by digits; raised before any request.
// The chapter loop skips that entry (`skip_malformed_entry`).
struct malformed_entry : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The chapter content is not a text or holds no <article>...</article>.
struct missing_article : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The content API address of chapter `chapter_id` under `site.content_api_origin`.
std::string chapter_api_url(std::string_view chapter_id, const endpoints& site);

// What a caller of the attempt loop may add to it.
struct attempt_hooks {
  // Called with every reply that arrives, before its body is read.
  std::function<void(const http_reply&)> on_reply;
  // Called once the chapter's content API address is made, before the store is asked.
  std::function<void(std::string_view chapter_id, std::string_view url)> on_address;
  // A failed attempt's cause followed by the library's own words in brackets (the debug mode).
  bool show_library_words = false;
};

// What a chapter loop adds to every fetch: the pause before each request, the book's chapter
// store, and the endpoints whose content API is asked. A chapter found in the store costs neither
// a request nor the pause; every fetched one is kept there. Without a store every chapter is
// requested. With `pacing`, each pause counts from the end of the loop's request before it.
struct fetch_plan {
  double pause_seconds = 0;
  chapter_store* store = nullptr;
  endpoints site;
  request_pacing* pacing = nullptr;
};

// The stored content of `chapter_id` (an entry without an article is discarded), or else a pause
// and up to three attempts to fetch the content document of chapter `chapter_id`: a GET of its API
// address under `plan.site` with `headers`, 5-second time-out, no proxy, any status. An attempt
// fails on a transport failure, a body that is not JSON, or JSON without data.content; the failure
// messages (with `title`) are printed through the console, and after the third failure the skip
// message, and the result is nothing (and the store notes a skipped chapter). `user_interrupt` is
// never a failed attempt: it leaves at once. Throws `missing_article` when data.content is not a
// text.
std::optional<std::string> fetch_chapter_content(std::string_view chapter_id,
                                                 std::string_view title,
                                                 const request_headers& headers,
                                                 const attempt_hooks& hooks,
                                                 const fetch_plan& plan);

// The entry whose link held no chapter id (`failure`), skipped as a chapter whose three attempts
// failed is: the failure in red ("发生异常: {e}"), the skip message with `title`, and the store
// notes a skipped chapter, so that one bad entry costs one chapter, not the book.
void skip_malformed_entry(std::string_view title, const malformed_entry& failure,
                          const fetch_plan& plan);

// The text between the first "<article>" and the first "</article>" after it.
// Throws `missing_article` when there is no such pair.
std::string article_inner(std::string_view content);

// Article HTML as plain text: "<p>" becomes LF, simple tags (</?\w+>) go, then `fix_publisher`.
// Character references stay as written.
std::string chapter_html_to_text(std::string_view article);

// How a caller's chapter fetch differs from the downloads' usual one.
struct chapter_hooks {
  // The title as the link gives it instead of made file-name safe by `rename` (the debug
  // download and the EPUB update).
  bool keep_link_text = false;
  // Called with the chapter's title before anything else (the debug download's trace).
  std::function<void(std::string_view title)> on_start;
  // Optional: how the entry's chapter id is found, nothing when its link holds none; by default
  // the digits after "/reader/" in the link.
  std::function<std::optional<std::string>(const chapter_entry&)> find_id;
  // Optional: an entry without chapter id is skipped here, in the caller's words, instead of
  // raised as `malformed_entry`.
  std::function<void(const chapter_entry&, const fetch_plan&)> skip_without_id;
  attempt_hooks attempts;
};

// The one chapter fetch of every download and update: the id of `chapter` (by `hooks.find_id`),
// the attempts, the article cut, and in the text form the plain-text conversion (the EPUB form
// keeps the article's markup). Nothing after three failed attempts or a skipped entry.
// Throws `malformed_entry`, `missing_article`, `user_interrupt`.
std::optional<chapter_result> get_api(const chapter_entry& chapter, const request_headers& headers,
                                      book_form form, const fetch_plan& plan,
                                      const chapter_hooks& hooks = {});

}  // namespace qorel
