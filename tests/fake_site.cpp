#include "fake_site.h"

#include <httplib.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#ifndef _WIN32
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

#include "platform/clock.h"
#include "platform/http.h"
#include "platform/interrupt.h"

namespace qorel::testing {
namespace {

// Works byte by byte, which suits UTF-8 because the bytes of a multi-byte character never equal an
// ASCII one. The single quote passes unchanged, so the result fits element text and double-quoted
// attributes only. Text that is already escaped gets escaped a second time.
std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string header_value(const httplib::Request& request, const char* name) {
  return request.has_header(name) ? request.get_header_value(name) : std::string();
}

// Copies the canned body instead of moving it, so the same reply can be served again. Callers hold
// `mutex_`, because `canned` belongs to the site and a setter may replace it.
void reply(httplib::Response& response, const canned_reply& canned) {
  response.status = canned.status;
  response.set_content(canned.body, canned.content_type);
}

constexpr const char* json_type = "application/json; charset=utf-8";

}  // namespace

// Flattens the volumes in reading order. The pointers lead into `volumes`, so they end with the
// book or with the next change to its volumes or chapters.
std::vector<const fake_chapter*> fake_book::all_chapters() const {
  std::vector<const fake_chapter*> chapters;
  for (const auto& volume : volumes)
    for (const auto& chapter : volume.chapters) chapters.push_back(&chapter);
  return chapters;
}

// ---- rendering ------------------------------------------------------------------------------

std::string render_book_page(const fake_book& book, const std::string& origin) {
  // Each element can be missing on its own, while the wrappers around the header and the title in
  // the page's head stay. A page without its heading therefore still carries the book's name in
  // the head.
  auto keep = [&book](page_element element) { return !book.dropped.contains(element); };
  std::string html;
  // A rough size per chapter that merely saves reallocations; a longer page still grows as needed.
  html.reserve(256 + 140 * book.all_chapters().size());
  html += "<!DOCTYPE html>\n<html lang=\"zh\"><head><meta charset=\"utf-8\">\n<title>" +
          escape_html(book.title) + " - 小说</title>\n";
  if (keep(page_element::ld_json)) {
    // A book's own `ld_json` goes in as it stands and need not be valid JSON; otherwise a record
    // is built from the title, the origin and the id. Neither is HTML-escaped, since a script
    // element's content is raw text in which entities are not decoded.
    std::string data =
        book.ld_json.value_or(nlohmann::json{{"@context", "https://schema.org"},
                                             {"@type", "Book"},
                                             {"name", book.title},
                                             {"image", {origin + "/cover/" + book.id + ".jpg"}}}
                                  .dump());
    html += "<script type=\"application/ld+json\">" + data + "</script>\n";
  }
  html += "</head><body>\n<div class=\"page-header\">\n";
  if (keep(page_element::title)) html += "<h1>" + escape_html(book.title) + "</h1>\n";
  if (keep(page_element::info))
    html += "<div class=\"page-header-info\">" + escape_html(book.info) + "</div>\n";
  if (keep(page_element::author))
    html += "<div class=\"author-info\"><span class=\"author-name-text\">" +
            escape_html(book.author) + "</span></div>\n";
  html += "</div>\n";
  if (keep(page_element::abstract))
    html += "<div class=\"page-abstract\"><div class=\"page-abstract-content\">" +
            escape_html(book.intro) + "</div></div>\n";
  if (keep(page_element::directory)) {
    html += "<div class=\"page-directory\"><div class=\"page-directory-content\">\n";
    for (const auto& volume : book.volumes) {
      html += "<div>";
      // A volume without a title still gets its chapter block, just no heading. An empty title is
      // a different case: it produces an empty heading.
      if (volume.title)
        html += "<div class=\"volume volume-title\">" + escape_html(*volume.title) + "</div>";
      html += "<div class=\"chapter\">\n";
      for (const auto& chapter : volume.chapters) {
        // Without an `href` of its own, a chapter links to its id: 8001 becomes /reader/8001. A
        // given `href` replaces the whole link, so it may lead anywhere or hold no id at all.
        html += "<div class=\"chapter-item\"><a href=\"" +
                escape_html(chapter.href.value_or("/reader/" + chapter.id)) +
                "\" class=\"chapter-item-title\" target=\"_blank\">" + escape_html(chapter.title) +
                "</a></div>\n";
      }
      html += "</div></div>\n";
    }
    html += "</div></div>\n";
  }
  html += "</body></html>\n";
  return html;
}

std::string render_chapter_content(const fake_chapter& chapter) {
  // `content` replaces the complete document, title and article included, for chapters that need a
  // shape of their own.
  if (chapter.content) return *chapter.content;
  // The title is escaped but the article is not: `article` is markup, and a bare ampersand or
  // angle bracket in it reaches the client unchanged.
  return "<!--?xml version=\"1.0\" encoding=\"utf-8\"?--><!DOCTYPE html PUBLIC \"-//W3C//DTD "
         "XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\"><html "
         "xmlns=\"http://www.w3.org/1999/xhtml\"><head><meta charset=\"utf-8\"/><link "
         "rel=\"stylesheet\" href=\"a.css\"/><title>" +
         escape_html(chapter.title) + "</title></head><body><article>" + chapter.article +
         "</article></body></html>";
}

std::string render_chapter_reply(const std::string& content) {
  // Building the reply as JSON takes care of the quotes and line breaks inside the markup. `dump`
  // throws on text that is not valid UTF-8, so the content has to be UTF-8.
  return nlohmann::json{{"code", 0}, {"message", "success"}, {"data", {{"content", content}}}}
      .dump();
}

// ---- sample books ---------------------------------------------------------------------------

book_builder::book_builder(std::string id, std::string title) {
  book_.id = std::move(id);
  book_.title = std::move(title);
}

book_builder& book_builder::info(std::string text) {
  book_.info = std::move(text);
  return *this;
}

book_builder& book_builder::intro(std::string text) {
  book_.intro = std::move(text);
  return *this;
}

book_builder& book_builder::author(std::string name) {
  book_.author = std::move(name);
  return *this;
}

book_builder& book_builder::cover(std::string bytes) {
  book_.cover = std::move(bytes);
  return *this;
}

book_builder& book_builder::volume(std::optional<std::string> title) {
  // Later chapters go into this volume until the next call. Without a title the volume is rendered
  // with no heading.
  book_.volumes.push_back({std::move(title), {}});
  return *this;
}

// A chapter before any volume starts one without heading.
fake_volume& book_builder::last_volume() {
  // The returned reference holds until another volume is added, which may move the existing ones.
  if (book_.volumes.empty()) book_.volumes.emplace_back();
  return book_.volumes.back();
}

// Wraps each paragraph in its own element and joins them without escaping, so a paragraph may
// contain inline markup. An empty list gives a chapter with an empty article.
book_builder& book_builder::chapter(std::string id, std::string title,
                                    const std::vector<std::string>& paragraphs) {
  std::string markup;
  for (const std::string& paragraph : paragraphs) markup += "<p>" + paragraph + "</p>";
  return chapter_markup(std::move(id), std::move(title), std::move(markup));
}

book_builder& book_builder::chapter_markup(std::string id, std::string title, std::string markup) {
  last_volume().chapters.push_back({std::move(id), std::move(title), std::move(markup), {}, {}});
  return *this;
}

book_builder& book_builder::numbered_chapters(int count, long first_id) {
  // A negative count is raised to 0 before the cast, which would otherwise turn it into an
  // enormous size. The loop below then adds nothing.
  last_volume().chapters.reserve(last_volume().chapters.size() +
                                 static_cast<std::size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    // `numbered_` runs on across calls, while ids restart from each call's `first_id`. With the
    // counter at 0, two chapters from 9001 and then two from 9101 get the ids 9001, 9002, 9101 and
    // 9102 but titles numbered 1 to 4, so numbering continues over volume borders.
    const std::string number = std::to_string(++numbered_);
    const std::string title = "第" + number + "章 无题";
    chapter(std::to_string(first_id + i), title, {title, "这是第" + number + "章。"});
  }
  return *this;
}

// The book a new site starts with: six chapters in two volumes, with a gap in the ids between 8003
// and 8011. Each chapter's first paragraph repeats its title. Its id is all digits because the
// page and cover routes accept nothing else.
fake_book sample_book() {
  return book_builder("7001", "测试之书")
      .info("连载中 玄幻 12万字")
      .intro("一本用来测试的书。")
      .author("测试作者")
      .volume("第一卷 起始")
      .chapter("8001", "第1章 出发", {"第1章 出发", "清晨，他离开了村子。"})
      .chapter("8002", "第2章 路上", {"第2章 路上", "道路很长。"})
      .chapter("8003", "第3章 城门", {"第3章 城门", "城门高大。"})
      .volume("第二卷 城中")
      .chapter("8011", "第4章 客栈", {"第4章 客栈", "客栈里很热闹。"})
      .chapter("8012", "第5章 夜谈", {"第5章 夜谈", "夜里有人来访。"})
      .chapter("8013", "第6章 启程", {"第6章 启程", "第二天他又上路了。"})
      .build();
}

// Puts all chapters into one volume. Chapters are looked up by id across all books of a site, and
// the first match wins, so pick a `first_chapter_id` whose range does not overlap another book's.
fake_book generated_book(const std::string& id, int chapter_count, long first_chapter_id) {
  return book_builder(id, "生成之书" + id)
      .info("完结 都市")
      .intro("自动生成的长篇。")
      .author("生成器")
      .volume("正文")
      .numbered_chapters(chapter_count, first_chapter_id)
      .build();
}

// ---- the server -----------------------------------------------------------------------------

fake_site::fake_site(int first_port, int ports_tried)
    : server_(std::make_unique<httplib::Server>()) {
  // A whole book travels over one kept-alive connection; keep it open as long as a test runs.
  server_->set_keep_alive_max_count(100000);
  // Counted in seconds, from the moment a connection goes idle.
  server_->set_keep_alive_timeout(5);
  // A kept-alive connection occupies a worker for as long as it is open, and so does a stalled
  // reply; with twelve workers, a thirteenth connection waits for one to come free. The server
  // takes ownership of the pool.
  server_->new_task_queue = [] { return new httplib::ThreadPool(12); };
  // Replies go out in several writes; without this each waits for the client's delayed ACK.
  // Accepted connections take the option over from the listening socket.
  server_->set_socket_options([](socket_t sock) {
    // Setting this callback replaces httplib's default socket options, which is why address reuse
    // is asked for here as well.
    const int on = 1;
    // Windows declares the option value as a char pointer, POSIX as a void pointer; this form
    // suits both.
    const auto* value = reinterpret_cast<const char*>(&on);
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, value, sizeof on);
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, value, sizeof on);
  });

  // The defaults are stored without the mutex, since no server thread exists yet.
  release_reply_.body = nlohmann::json{{"tag_name", "v2.10.0"}, {"body", "修复若干问题"}}.dump();
  documents_["EULA.md"] = {
      200, "# Qorel 下载器最终用户许可协议\n\n生效日期\n2024-05-01\n\n请合理使用本程序。\n",
      "text/plain; charset=utf-8"};
  documents_["LICENSE.md"] = {200, "GNU GENERAL PUBLIC LICENSE\nVersion 3, 29 June 2007\n",
                              "text/plain; charset=utf-8"};
  documents_["LICENSE-ZH.md"] = {200, "GNU 通用公共许可证\n第三版\n", "text/plain; charset=utf-8"};
  documents_["CONTRIBUTORS.md"] = {200, "# 贡献者\n\n- 测试者甲\n- 测试者乙\n",
                                   "text/plain; charset=utf-8"};
  books_.push_back(sample_book());

  install_routes();
  if (first_port == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
  } else {
    // Takes the first free port of the range: 8000 with 3 tries means 8000, 8001, then 8002, and
    // the loop ends as soon as one binds.
    for (int port = first_port; port < first_port + ports_tried && port_ <= 0; ++port)
      if (server_->bind_to_port("127.0.0.1", port)) port_ = port;
  }
  // Thrown before the thread starts. The destructor does not run after a failed constructor, and
  // destroying a `std::thread` that was never joined would end the process.
  if (port_ <= 0) throw std::runtime_error("fake site: cannot bind a port on 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Created once the port is known, because `note_sent` compares URLs with it.
  client_side_ = std::make_unique<test_time_http>(
      time_http_changes{.on_request = [this](const std::string& url, http_options& options) {
        note_sent(url, options);
      }});
}

fake_site::~fake_site() {
  {
    // Set under the mutex so that a handler which has just checked the flag, but is not yet
    // asleep, cannot miss the notification.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopping_signal_.notify_all();
  // The server's worker for a kept-alive connection notices the end of the server only when the
  // client sends or hangs up: the client hangs up, or each worker would wait out the keep-alive
  // time.
  time_http().close_connections();
  // Has to come before the join, since the thread stays inside `listen_after_bind` until the
  // server is told to stop.
  server_->stop();
  thread_.join();
}

// Uses the name, though the server is bound by address: the proxy exemption in `site_test` is for
// the name localhost.
std::string fake_site::origin() const { return "http://localhost:" + std::to_string(port_); }

endpoints fake_site::endpoint_settings() const {
  // All addresses lead to this server except the share link host, a bare host name that no route
  // here answers for.
  endpoints values;
  values.site_origin = origin();
  values.content_api_origin = origin();
  values.share_link_host = "share.qorel-reader.example";
  values.release_api_url = origin() + release_api_path;
  values.release_page_url = origin() + release_page_path;
  values.doc_base_url = origin() + doc_path;
  return values;
}

void fake_site::add_book(fake_book book) {
  std::lock_guard lock(mutex_);
  books_.push_back(std::move(book));
}

void fake_site::replace_book(fake_book book) {
  std::lock_guard lock(mutex_);
  // Matches by id and keeps the book's place in the list; an unknown id is added as a new book.
  // Handlers look books up afresh for each request, so a page fetched after this call shows the
  // new content.
  for (auto& existing : books_) {
    if (existing.id == book.id) {
      existing = std::move(book);
      return;
    }
  }
  books_.push_back(std::move(book));
}

void fake_site::script_chapter(const std::string& chapter_id, std::vector<api_fault> faults) {
  std::lock_guard lock(mutex_);
  // Replaces whatever was left of an earlier script. Each request for the chapter uses up one
  // fault from the front: with `not_json` and `error_status`, the first request gets HTML, the
  // second a 404, and the third the normal reply.
  faults_[chapter_id] = std::move(faults);
}

void fake_site::set_chapter_delay(std::chrono::milliseconds duration) {
  std::lock_guard lock(mutex_);
  chapter_delay_ = duration;
}

void fake_site::set_search_results(std::vector<search_entry> results) {
  std::lock_guard lock(mutex_);
  search_results_ = std::move(results);
}

void fake_site::set_search_filters_by_keyword(bool on) {
  std::lock_guard lock(mutex_);
  search_filters_by_keyword_ = on;
}

void fake_site::set_search_reply(canned_reply reply) {
  std::lock_guard lock(mutex_);
  // Takes precedence over the result list and the keyword filter from now on.
  search_reply_ = std::move(reply);
}

void fake_site::set_release_reply(canned_reply reply) {
  std::lock_guard lock(mutex_);
  release_reply_ = std::move(reply);
}

void fake_site::set_image(const std::string& name, canned_reply reply) {
  std::lock_guard lock(mutex_);
  images_[name] = std::move(reply);
}

void fake_site::set_document(const std::string& name, canned_reply reply) {
  std::lock_guard lock(mutex_);
  documents_[name] = std::move(reply);
}

std::vector<recorded_request> fake_site::requests() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so a test can walk through it while the server goes on recording.
  return requests_;
}

std::vector<recorded_request> fake_site::requests_to(const std::string& prefix) const {
  std::vector<recorded_request> matching;
  // Compares the path alone, without the query. Moving the entries out is fine because the loop
  // runs over a temporary copy.
  for (auto& request : requests())
    if (request.path.starts_with(prefix)) matching.push_back(std::move(request));
  return matching;
}

// Counts requests that met a fault or an unknown id too, since recording happens before routing.
// Requests made while recording was off are missing.
int fake_site::chapter_requests(const std::string& chapter_id) const {
  int count = 0;
  for (const auto& request : requests_to(chapter_api_path)) {
    auto item = request.params.find("item_id");
    if (item != request.params.end() && item->second == chapter_id) ++count;
  }
  return count;
}

std::size_t fake_site::connection_count() const {
  // Requests on one kept-alive connection share the client's address and port, so distinct pairs
  // stand for connections: three requests from port 50001 and one from 50002 give 2.
  std::set<std::string> peers;
  for (const auto& request : requests()) peers.insert(request.peer);
  return peers.size();
}

std::vector<std::string> fake_site::search_queries() const {
  std::vector<std::string> words;
  for (const auto& request : requests_to(search_path)) {
    auto word = request.params.find("query_word");
    // A request without the parameter adds an empty string, which keeps the list in step with the
    // search requests.
    words.push_back(word == request.params.end() ? std::string() : word->second);
  }
  return words;
}

std::vector<sent_request> fake_site::sent_requests() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

void fake_site::note_sent(const std::string& url, http_options& options) {
  // The site's own address followed by a path, a query or nothing: a request to this site.
  // By name or, for the chapter API in `site_test`, by address.
  std::string own = origin();
  if (!url.starts_with(own)) own = "http://127.0.0.1:" + std::to_string(port_);
  // The character after the origin matters because a longer port can share the prefix: with port
  // 8080, an address on port 80801 starts the same way but goes on with a digit, and is passed
  // over.
  if (!url.starts_with(own) ||
      (url.size() > own.size() && url[own.size()] != '/' && url[own.size()] != '?'))
    return;
  {
    std::lock_guard lock(mutex_);
    // Stores the options as they were handed in, before the expiry is attached below. The expiry
    // is attached even with recording off, otherwise stalls could not end such a request early.
    if (recording_) sent_.push_back({url, options});
  }
  options.expiry = &expiry_;
}

void fake_site::record(const httplib::Request& request) {
  // The entry is built before locking, so the mutex is held just for the append.
  recorded_request entry;
  entry.path = request.path;
  entry.target = request.target;
  for (const auto& [key, value] : request.params) entry.params.emplace(key, value);
  if (request.has_header("User-Agent")) entry.user_agent = header_value(request, "User-Agent");
  entry.peer = request.remote_addr + ":" + std::to_string(request.remote_port);
  entry.client_port = request.remote_port;
  std::lock_guard lock(mutex_);
  if (recording_) requests_.push_back(std::move(entry));
}

void fake_site::set_recording(bool on) {
  std::lock_guard lock(mutex_);
  // Governs both the received and the sent list. Entries already recorded stay.
  recording_ = on;
}

// Callers must have released `mutex_`: it is taken here, and the wait gives it up while sleeping
// so that other requests are still served. Returns when the site stops or the limit runs out.
void fake_site::stall(bool time_out_client) {
  // A client in this process gives up at once, as its time-out would; one in another process
  // (the testbed) waits until its time-out, Ctrl+C or the site's stop.
  if (time_out_client) expiry_.expire();
  std::unique_lock lock(mutex_);
  // The limit only keeps a test whose client never gives up from hanging for ever.
  stopping_signal_.wait_for(lock, std::chrono::minutes(1), [this] { return stopping_; });
}

// Sends one space about every 10 ms, so the connection never looks idle and a client gives up only
// through a limit on the whole request or an interrupt. JSON allows leading spaces, so the body
// sent at the end still parses. The provider runs after the handler has returned, hence it owns
// the body.
void fake_site::trickle(httplib::Response& response, std::string body) {
  const auto give_up_at = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  response.set_chunked_content_provider(
      json_type, [this, body = std::move(body), give_up_at](std::size_t, httplib::DataSink& sink) {
        std::unique_lock lock(mutex_);
        // The wait doubles as the pause between spaces and ends early when the site stops.
        const bool stop = stopping_signal_.wait_for(lock, std::chrono::milliseconds(10),
                                                    [this] { return stopping_; });
        // Writing can block on a slow client, and holding the mutex meanwhile would hold up the
        // other handlers.
        lock.unlock();
        if (stop || std::chrono::steady_clock::now() >= give_up_at) {
          sink.write(body.data(), body.size());
          sink.done();
          return true;
        }
        // False once the client has hung up: the server then drops the connection.
        return sink.write(" ", 1);
      });
}

// The caller holds `mutex_` and uses the pointer only while it does: adding a book may move the
// list, and replacing one overwrites it in place.
const fake_book* fake_site::find_book(const std::string& id) const {
  for (const auto& book : books_)
    if (book.id == id) return &book;
  return nullptr;
}

// Searches the books in the order they were added; the same locking rule applies to the result as
// for `find_book`.
const fake_chapter* fake_site::find_chapter(const std::string& id) const {
  for (const auto& book : books_)
    for (const auto& volume : book.volumes)
      for (const auto& chapter : volume.chapters)
        if (chapter.id == id) return &chapter;
  return nullptr;
}

void fake_site::install_routes() {
  using httplib::Request;
  using httplib::Response;
  server_->set_pre_routing_handler([this](const Request& request, Response&) {
    // Runs for each request before a route is chosen, so unknown paths are recorded too. Returning
    // `Unhandled` lets routing carry on.
    record(request);
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server_->Get(R"(/page/(\d+))", [this](const Request& q, Response& r) { serve_page(q, r); });
  server_->Get(chapter_api_path, [this](const Request& q, Response& r) { serve_chapter(q, r); });
  server_->Get(R"(/cover/(\d+)\.jpg)",
               [this](const Request& q, Response& r) { serve_cover(q, r); });
  server_->Get(search_path, [this](const Request& q, Response& r) { serve_search(q, r); });
  server_->Get(release_api_path, [this](const Request&, Response& r) {
    std::lock_guard lock(mutex_);
    reply(r, release_reply_);
  });
  server_->Get(release_page_path, [](const Request&, Response& r) {
    r.set_content("<html><body><h1>最新发行版</h1></body></html>", "text/html; charset=utf-8");
  });
  // The canned reply of `replies` named by the path's first group, else 404.
  const auto serve_named = [this](const std::map<std::string, canned_reply>& replies) {
    // Holds the map by reference, so replies set later are found. The maps are members, and the
    // destructor joins the server thread before they go.
    return [this, &replies](const Request& q, Response& r) {
      std::lock_guard lock(mutex_);
      auto found = replies.find(q.matches[1]);
      if (found == replies.end()) {
        r.status = 404;
        return;
      }
      reply(r, found->second);
    };
  };
  server_->Get(R"(/images/([^/]+))", serve_named(images_));
  // Document names are limited to letters and hyphens: LICENSE-ZH.md matches, while a name with a
  // digit gets a 404 even if it was set.
  server_->Get(R"(/docs/([A-Za-z-]+\.md))", serve_named(documents_));
}

void fake_site::set_page_gate(std::function<void()> gate) {
  const std::lock_guard lock(mutex_);
  // An empty function takes the gate away again.
  page_gate_ = std::move(gate);
}

void fake_site::serve_page(const httplib::Request& request, httplib::Response& response) {
  std::unique_lock lock(mutex_);
  if (page_gate_) {
    // The gate is copied and called without the mutex, so it may block, or call the site's own
    // setters, without a deadlock. The book is looked up afterwards, so the page reflects what
    // changed in the meantime.
    const std::function<void()> gate = page_gate_;
    lock.unlock();
    gate();
    lock.lock();
  }
  const fake_book* book = find_book(request.matches[1]);
  if (book != nullptr && book->page_stalls) {
    lock.unlock();
    stall(true);
    return;
  }
  if (book == nullptr) {
    response.status = 404;
    response.set_content("<html><body><p>页面不存在</p></body></html>", "text/html; charset=utf-8");
    return;
  }
  // The full page is sent whatever the status is, so an error status can come with a body that
  // looks right.
  response.status = book->page_status;
  response.set_content(render_book_page(*book, origin()), "text/html; charset=utf-8");
}

void fake_site::serve_chapter(const httplib::Request& request, httplib::Response& response) {
  std::string id = request.get_param_value("item_id");
  std::optional<api_fault> fault;
  std::string content;
  bool known = false;
  std::chrono::milliseconds delay{0};
  {
    // Everything needed is copied out under one lock, since the delay and the stall below run
    // without it.
    std::lock_guard lock(mutex_);
    delay = chapter_delay_;
    if (auto scripted = faults_.find(id); scripted != faults_.end() && !scripted->second.empty()) {
      // Taken off the list before the delay, so simultaneous requests for one chapter each get a
      // different fault.
      fault = scripted->second.front();
      scripted->second.erase(scripted->second.begin());
    }
    if (const fake_chapter* chapter = find_chapter(id)) {
      known = true;
      content = render_chapter_content(*chapter);
    }
  }
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
  // Raised while the client is waiting for this reply, so the interrupt meets a request under way.
  if (fault == api_fault::interrupt) deliver_interrupt();
  if (fault == api_fault::stall || fault == api_fault::interrupt) {
    stall(fault == api_fault::stall);  // Ctrl+C, not a time-out, ends an interrupted request
    return;
  }
  // An unknown chapter gets its error in the JSON alone and the HTTP status is left untouched,
  // whereas the `not_found` fault sends the same JSON with status 404. A fault scripted for an
  // unknown id is used up without effect, unless it stalls or interrupts.
  if (!known) {
    response.set_content(R"({"code":404,"message":"chapter not found"})", json_type);
    return;
  }
  std::string body = render_chapter_reply(content);
  if (fault == api_fault::trickle) {
    trickle(response, std::move(body));
    return;
  }
  if (fault) {
    switch (*fault) {
      case api_fault::not_json:
        body = "<html><body>502 Bad Gateway</body></html>";
        break;
      case api_fault::no_data:
        body = R"({"code":0,"message":"success"})";
        break;
      case api_fault::null_data:
        body = R"({"code":0,"data":null})";
        break;
      case api_fault::no_content:
        body = R"({"code":0,"data":{"title":"x"}})";
        break;
      case api_fault::content_not_text:
        body = R"({"code":0,"data":{"content":42}})";
        break;
      case api_fault::error_status:
        // The body remains the good reply, so only the status tells the client that something went
        // wrong.
        response.status = 404;
        break;
      case api_fault::not_found:
        response.status = 404;
        body = R"({"code":404,"message":"chapter not found"})";
        break;
      default:
        break;
    }
  }
  response.set_content(body, json_type);
}

void fake_site::serve_cover(const httplib::Request& request, httplib::Response& response) {
  std::lock_guard lock(mutex_);
  const fake_book* book = find_book(request.matches[1]);
  if (book == nullptr) {
    response.status = 404;
    return;
  }
  // The bytes are labelled JPEG whatever they are, so a book can carry a cover that is no image.
  response.set_content(book->cover, "image/jpeg");
}

void fake_site::serve_search(const httplib::Request& request, httplib::Response& response) {
  std::lock_guard lock(mutex_);
  if (search_reply_) {
    reply(response, *search_reply_);
    return;
  }
  const std::string keyword = request.get_param_value("query_word");
  const auto matches = [&](const search_entry& entry) {
    // A plain byte comparison, so case counts. An empty keyword is found in any text and lets all
    // entries through.
    return !search_filters_by_keyword_ || entry.book_name.find(keyword) != std::string::npos ||
           entry.author.find(keyword) != std::string::npos;
  };
  // Made an array explicitly, because a default JSON value with nothing added would be written as
  // null instead of an empty list.
  nlohmann::json list = nlohmann::json::array();
  for (const auto& entry : search_results_) {
    if (!matches(entry)) continue;
    // `word_count_json` is JSON text, so an entry decides the type as well as the value: 1200
    // arrives as a number, the same digits in quotes as a string. Text that is not JSON makes
    // `parse` throw.
    list.push_back({{"book_name", entry.book_name},
                    {"author", entry.author},
                    {"book_id", entry.book_id},
                    {"word_count", nlohmann::json::parse(entry.word_count_json)}});
  }
  response.set_content(
      nlohmann::json{{"code", 0}, {"data", {{"search_book_data_list", list}}}}.dump(), json_type);
}

// ---- test helpers ---------------------------------------------------------------------------

site_test::site_test() : no_pauses_({.pause_scale = 0.0}) {
  int closed_port = 0;
  {
    // A second site is started and torn down just to learn a port that was free a moment ago.
    // Nothing listens there afterwards, so connecting to it as a proxy is refused. It cannot be
    // the port of `site`, which is running already.
    const fake_site gone;
    closed_port = gone.port();
  }
  // The requests that take the system's proxy by design (the search, covers, illustrations) go
  // to the site by name, which the proxy exempts; the chapter API is asked by address, which it
  // does not: a chapter request that takes the proxy fails.
  site_endpoints.content_api_origin = "http://127.0.0.1:" + std::to_string(site.port());
  // Both spellings of each variable are set below, so the outcome does not depend on which one the
  // client reads or on the machine's own proxy settings.
  const std::string proxy = "http://127.0.0.1:" + std::to_string(closed_port);
  for (const char* name :
       {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    dead_proxy_.push_back(std::make_unique<environment_override>(name, proxy));
  for (const char* name : {"no_proxy", "NO_PROXY"})
    dead_proxy_.push_back(std::make_unique<environment_override>(name, "localhost"));
  interrupt_pending(true);  // nothing left over from an earlier test
}

site_test::~site_test() {
  interrupt_pending(true);
  // In reverse: on Windows the two spellings of a name are one variable.
  while (!dead_proxy_.empty()) dead_proxy_.pop_back();
}

}  // namespace qorel::testing
