#include "modes/qorel_debug.h"

#include "modes/book_page_read.h"
#include "modes/book_text.h"
#include "modes/save_path.h"
#include "platform/console.h"
#include "platform/http.h"
#include "site/book_reference.h"
#include "site/chapter_fetch.h"
#include "site/html.h"
#include "site/text_helpers.h"
#include "site/text_preamble.h"

namespace qorel {
namespace {

void trace(std::string_view step) { print_yellow("[DEBUG]" + std::string(step)); }

struct traced_page {
  std::string title;
  std::string content;
  std::vector<chapter_entry> chapters;
};

// The book page read step by step, each step traced. Nothing when a needed element is missing.
std::optional<traced_page> read_traced_page(std::string_view html) {
  html_document document(html);
  html_node root = document.root();
  html_node heading = root ? find_first(root, "h1") : nullptr;
  if (heading == nullptr) return std::nullopt;
  traced_page page;
  page.title = text_of(heading);
  trace("已获取小说标题");
  page.title = rename(page.title);
  trace("已尝试替换非法字符");
  html_node info = find_first(root, "div", "page-header-info");
  if (info == nullptr) return std::nullopt;
  trace("已获取小说信息");
  html_node intro = find_first(root, "div", "page-abstract-content");
  if (intro == nullptr) return std::nullopt;
  trace("已获取小说简介");
  page.content = text_preamble(page.title, text_of(info), text_of(intro));
  trace("已拼接小说简介字符串");
  for (html_node item : find_all(root, "div", "chapter-item")) {
    html_node link = find_first(item, "a");
    page.chapters.push_back({text_of(link), attribute(link, "href").value_or("")});
  }
  trace("已获取所有章节链接");
  return page;
}

// A chapter as the debug download fetches it: the title as the page gives it, every step
// traced, and the chapter id made the book's last chapter id before the first attempt.
chapter_fetcher traced_chapters(book_text& book, const request_headers& headers) {
  return [&book, headers](const chapter_entry& entry) -> std::optional<chapter_result> {
    const std::string& title = entry.link_text;
    trace("正在获取章节:" + title);
    std::optional<std::string> id = chapter_id_from_href(entry.href);
    if (!id) throw malformed_entry("章节链接中没有章节id: " + entry.href);
    book.last_chapter_id = *id;
    trace("章节id:" + *id);
    trace("api网址:" + chapter_api_url(*id));
    attempt_hooks hooks;
    hooks.on_reply = [](const http_reply& reply) {
      trace("HTTP状态码:<Response [" + std::to_string(reply.status) + "]>");
    };
    std::optional<std::string> content = fetch_chapter_content(*id, title, headers, hooks);
    if (!content) return std::nullopt;
    return chapter_result{title, chapter_html_to_text(article_inner(*content)), *id};
  };
}

}  // namespace

void qorel_d(const std::string& url, const std::string& encoding,
             const std::optional<std::string>& user_agent, int path_choice,
             const fs::path& data_folder, const std::string& start_chapter_id,
             const fs::path& config_path) {
  http_options options;
  options.timeout = std::chrono::seconds(20);
  options.user_agent = user_agent;
  options.bypass_proxy = true;
  http_reply reply;
  try {
    reply = http_get(url, options);
  } catch (const http_timeout&) {
    print_red(page_timeout_message);
    return;
  } catch (const http_error& failure) {
    report_connection_failure(failure);
    return;
  }
  std::optional<traced_page> page = read_traced_page(reply.text());
  if (!page) {
    print_red(page_missing_message);
    return;
  }

  const std::size_t start = find_start_index(page->chapters, start_chapter_id);
  const fs::path book_path = get_save_path("debug", save_kind::file, ".txt", path_choice,
                                           page->title, config_path, /*debug_trace=*/true);
  book_report report = text_book_report(url, page->title, book_path);
  book_text book{page->content, std::nullopt};
  save_partial_on_failure(book, book_path, encoding, report, [&] {
    gather_chapters(book, page->chapters, start, 0.25,
                    traced_chapters(book, request_headers{user_agent}), report);
    write_book_and_record(book, page->title, book_path, url, encoding, data_folder);
    trace("已保存.upd更新元数据文件到用户文件夹");
    report.mark_written();
    print_completeness(report);
    print("已完成");
  });
}

}  // namespace qorel
