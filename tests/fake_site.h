#pragma once
// A stand-in for the Qorel site and the project's publishing service, served on loopback by
// cpp-httplib in a background thread: book pages, the chapter-content API with scripted faults,
// the book search, cover images, the release endpoint and the agreement documents. It records
// every request and counts connections, and, in the process of its client, the options each
// request to it was made with (through the doorway to time and HTTP, which it holds while it
// lives). Tests use it through `site_test` (a fixture) or by making a `fake_site`, and hand its
// `endpoint_settings()` to what they run; the demo site runs one with sample books.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/http.h"
#include "sample_images.h"
#include "scripted_console.h"
#include "site/endpoints.h"
#include "test_system.h"
#include "test_time_http.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace qorel::testing {

struct fake_chapter {
  std::string id;       // chapter id (digits)
  std::string title;    // link text on the book page
  std::string article;  // inner HTML of the chapter's <article>
  // The link as written on the page; "/reader/<id>" when unset.
  std::optional<std::string> href;
  // The whole content document the API returns instead of the one built around `article`.
  std::optional<std::string> content;
};

struct fake_volume {
  std::optional<std::string> title;  // no volume title element when unset
  std::vector<fake_chapter> chapters;
};

// Elements of a book page that a test can leave out.
enum class page_element { title, info, abstract, author, ld_json, directory };

struct fake_book {
  std::string id;
  std::string title;
  std::string info;
  std::string intro;
  std::string author;
  std::string cover = sample_jpeg();  // served at /cover/<id>.jpg
  std::vector<fake_volume> volumes;
  std::set<page_element> dropped;
  // Text of the ld+json script instead of {"image": [<cover address>]}.
  std::optional<std::string> ld_json;
  int page_status = 200;
  bool page_stalls = false;  // the page request gets no answer: a time-out

  // All chapters, volume by volume.
  std::vector<const fake_chapter*> all_chapters() const;
};

// Builds a fake book the way a test describes one: the page's fields, then each volume followed
// by its chapters, in directory order.
//
//   fake_book book = book_builder("7100", "两卷之书").info("连载中").author("某人")
//                        .volume("卷一").chapter("9101", "一", {"一", "正文"})
//                        .volume(std::nullopt).numbered_chapters(3, 9201)
//                        .build();
class book_builder {
 public:
  book_builder(std::string id, std::string title);

  book_builder& info(std::string text);
  book_builder& intro(std::string text);
  book_builder& author(std::string name);
  book_builder& cover(std::string bytes);
  // Starts a volume; the chapters after it go into it. Without title the volume has no
  // heading element on the page.
  book_builder& volume(std::optional<std::string> title);
  // A chapter whose article is one <p> per paragraph (text, inserted as it is).
  book_builder& chapter(std::string id, std::string title,
                        const std::vector<std::string>& paragraphs);
  // A chapter whose article is `markup` as it is.
  book_builder& chapter_markup(std::string id, std::string title, std::string markup);
  // `count` chapters "第N章 无题" with ids counting from `first_id`, each article
  // "<p>第N章 无题</p><p>这是第N章。</p>", N counting from 1 within the book.
  book_builder& numbered_chapters(int count, long first_id);

  fake_book build() const { return book_; }

 private:
  fake_volume& last_volume();

  fake_book book_;
  int numbered_ = 0;
};

// What the content API does for one attempt instead of answering normally.
enum class api_fault {
  stall,             // sends nothing: the client in this process times out at once
  not_json,          // a body that is not JSON
  no_data,           // JSON without "data"
  null_data,         // "data": null
  no_content,        // "data" without "content"
  content_not_text,  // "data": {"content": 42}
  error_status,      // status 404, but a correct body: counts as an answer
  interrupt,         // presses Ctrl+C in the client (`deliver_interrupt`), then stalls
  not_found,         // status 404 with JSON without "data"
  // Sends the headers at once, then the body's leading blanks one byte every 10 ms, so that no
  // wait for data ever runs out, until the client hangs up or a minute has passed (then the
  // normal reply follows, which JSON's leading blanks leave valid).
  trickle,
};

struct recorded_request {
  std::string path;                           // without the query
  std::string target;                         // path and query as sent
  std::map<std::string, std::string> params;  // decoded query values
  std::optional<std::string> user_agent;
  std::string peer;  // remote address and port: one value per connection
  int client_port = 0;
};

// A request to the site as this process's program made it, before a test's changes.
struct sent_request {
  std::string url;
  http_options options;
};

struct search_entry {
  std::string book_name;
  std::string author;
  std::string book_id;
  std::string word_count_json = "123456";  // JSON text of "word_count": a number or a string
};

struct canned_reply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json; charset=utf-8";
};

class fake_site {
 public:
  // Starts serving on 127.0.0.1 at a free port.
  fake_site() : fake_site(0) {}
  // Starts serving at the first free port of the `ports_tried` ports from `first_port` on (0: any
  // free port), so that a site started again comes back at the same address while that port
  // stays free. Throws std::runtime_error when none is free.
  explicit fake_site(int first_port, int ports_tried = 100);
  // Stops serving; stalled replies are cut short.
  ~fake_site();
  fake_site(const fake_site&) = delete;
  fake_site& operator=(const fake_site&) = delete;

  int port() const { return port_; }
  // "http://localhost:<port>": no digits before the port, as the book-page rules need.
  std::string origin() const;
  // Endpoint settings that point every address at this site.
  endpoints endpoint_settings() const;

  void add_book(fake_book book);
  // Replaces the book with the same id.
  void replace_book(fake_book book);
  // Faults for the next attempts at `chapter_id`, one per attempt, in order; later attempts are
  // answered normally.
  void script_chapter(const std::string& chapter_id, std::vector<api_fault> faults);
  // How long every chapter reply waits before it is sent (default none), so that a run takes
  // long enough to be stopped in the middle.
  void set_chapter_delay(std::chrono::milliseconds duration);

  // Runs `gate` before each book page reply (empty: none), outside the site's lock, so that a
  // test can withhold the page until an event of its own (a second run has started).
  void set_page_gate(std::function<void()> gate);

  void set_search_results(std::vector<search_entry> results);
  // When on, a search lists only the results whose title or author holds the keyword (an empty
  // keyword lists them all); off (the default), every search lists every result.
  void set_search_filters_by_keyword(bool on);
  void set_search_reply(canned_reply reply);  // replaces the reply built from the results
  void set_release_reply(canned_reply reply);
  // `name` is "EULA.md", "LICENSE.md", "LICENSE-ZH.md" or "CONTRIBUTORS.md".
  void set_document(const std::string& name, canned_reply reply);
  // What "/images/<name>" answers; a name without reply gets status 404.
  void set_image(const std::string& name, canned_reply reply);

  // Off, the site keeps no record of the requests it hears and this process sends (the lists
  // below stay as they are): a benchmark of the program's memory then measures the program.
  void set_recording(bool on);

  std::vector<recorded_request> requests() const;
  // The requests whose path starts with `prefix`.
  std::vector<recorded_request> requests_to(const std::string& prefix) const;
  // Attempts the content API received for `chapter_id`.
  int chapter_requests(const std::string& chapter_id) const;
  // Distinct client connections that sent at least one request.
  std::size_t connection_count() const;
  // The query_word of every search, decoded, in order.
  std::vector<std::string> search_queries() const;
  // The requests this process made to the site, in order, with the options they were made with.
  std::vector<sent_request> sent_requests() const;

  static constexpr const char* chapter_api_path = "/api/novel/book/reader/full/v1/";
  static constexpr const char* search_path = "/api/author/search/search_book/v1";
  static constexpr const char* release_api_path =
      "/api/v5/repos/qorel/qorel-downloader/releases/latest";
  static constexpr const char* release_page_path = "/qorel/qorel-downloader/releases/latest";
  static constexpr const char* doc_path = "/docs/";

 private:
  void install_routes();
  void record(const httplib::Request& request);
  void serve_page(const httplib::Request& request, httplib::Response& response);
  void serve_chapter(const httplib::Request& request, httplib::Response& response);
  void serve_cover(const httplib::Request& request, httplib::Response& response);
  void serve_search(const httplib::Request& request, httplib::Response& response);
  void note_sent(const std::string& url, http_options& options);
  void stall(bool time_out_client);
  void trickle(httplib::Response& response, std::string body);
  const fake_book* find_book(const std::string& id) const;
  const fake_chapter* find_chapter(const std::string& id) const;

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable stopping_signal_;
  bool stopping_ = false;
  std::chrono::milliseconds chapter_delay_{0};
  std::function<void()> page_gate_;
  std::vector<fake_book> books_;
  std::map<std::string, std::vector<api_fault>> faults_;
  std::vector<search_entry> search_results_;
  bool search_filters_by_keyword_ = false;
  std::optional<canned_reply> search_reply_;
  canned_reply release_reply_;
  std::map<std::string, canned_reply> documents_;
  std::map<std::string, canned_reply> images_;
  std::vector<recorded_request> requests_;
  std::vector<sent_request> sent_;
  bool recording_ = true;
  // A client in this process that waits on a stalled reply gives up through it at once.
  http_expiry expiry_;
  std::unique_ptr<test_time_http> client_side_;
};

// The book page of `book` as the site writes it, addresses under `origin`.
std::string render_book_page(const fake_book& book, const std::string& origin);
// The content document of a chapter: an XHTML page with the article.
std::string render_chapter_content(const fake_chapter& chapter);
// The API's JSON reply holding `content`.
std::string render_chapter_reply(const std::string& content);

// A small book: id "7001", title "测试之书", two volumes of three chapters each (ids 8001-8003,
// 8011-8013), articles of two bare paragraphs.
fake_book sample_book();
// A book of `chapter_count` chapters in one volume, ids counting from `first_chapter_id`.
fake_book generated_book(const std::string& id, int chapter_count, long first_chapter_id);

// A fixture: a fake site holding `sample_book()` and its endpoints, a scripted console, no pauses,
// and a dead proxy in the environment (a closed loopback port; only "localhost" exempt, and the
// fixture's chapter API named by address), so that a chapter request that should go without a
// proxy and does not fails.
class site_test : public ::testing::Test {
 protected:
  site_test();
  ~site_test() override;

  fake_site site;
  endpoints site_endpoints = site.endpoint_settings();  // what a request to `site` names
  scripted_console console;

 private:
  test_time_http no_pauses_;
  std::vector<std::unique_ptr<environment_override>> dead_proxy_;
};

// The options that point the testbed at `site`.
inline std::vector<std::string> testbed_options(const fake_site& site) {
  const endpoints e = site.endpoint_settings();
  return {"--site-origin",      e.site_origin,      "--content-api-origin", e.content_api_origin,
          "--share-link-host",  e.share_link_host,  "--release-api-url",    e.release_api_url,
          "--release-page-url", e.release_page_url, "--doc-base-url",       e.doc_base_url};
}

// The same, without the pauses before chapter requests.
inline std::vector<std::string> unpaused_testbed_options(const fake_site& site) {
  std::vector<std::string> options = testbed_options(site);
  options.insert(options.end(), {"--pause-scale", "0"});
  return options;
}

// The testbed's options that point it at `site`, as one line to pass on.
inline std::string testbed_options_line(const fake_site& site) {
  std::string line;
  for (const std::string& option : testbed_options(site)) {
    if (!line.empty()) line += ' ';
    line += option;
  }
  return line;
}

}  // namespace qorel::testing
