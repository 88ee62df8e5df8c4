#include "update/epub_update.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <memory>
#include <pugixml.hpp>
#include <string_view>
#include <typeinfo>
#include <vector>
#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

#include "epub/book_uuid.h"
#include "epub/epub_reader.h"
#include "epub/epub_writer.h"
#include "epub/href.h"
#include "epub/xhtml.h"
#include "modes/epub_images.h"
#include "modes/epub_layout.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/interrupt.h"
#include "site/book_page.h"
#include "site/book_reference.h"
#include "site/chapter_fetch.h"
#include "site/text_helpers.h"
#include "update/update_folder.h"

namespace qorel {
namespace {

// The step the update of a book is in, for the failure details of `report_update_failure`.
std::string current_step;

// The id record did not give a book id.
struct id_record_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct book_id_record {
  std::string id;
  bool as_number = false;  // the record held a plain number, not a quoted text
};

book_id_record read_id_record(const std::string& bytes) {
  YAML::Node record = YAML::Load(bytes);
  if (!record.IsMap()) throw id_record_error("metadata.yaml 不是 YAML 映射");
  YAML::Node value = record["qrid"];
  if (!value.IsDefined() || !value.IsScalar()) throw id_record_error("metadata.yaml 缺少 qrid");
  book_id_record id{value.Scalar(), value.Tag() == "?"};
  // The id goes into a page address: only digits may do that.
  if (id.id.empty() ||
      !std::all_of(id.id.begin(), id.id.end(), [](char c) { return c >= '0' && c <= '9'; }))
    throw id_record_error("metadata.yaml 中的 qrid 不是书号: " + id.id);
  return id;
}

// A chapter title reduced to what names the chapter: file-name safe as the download makes it,
// without blanks and line breaks, which the site's markup and our heading may place differently.
std::string title_key(std::string_view title) {
  std::string key;
  for (char c : rename(xml_safe_text(title))) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') key += c;
  }
  return key;
}

// A heading's escaped text with the XML entities and character references turned back into
// characters, as an XML reader does; text that is no well-formed XML content stays as it is.
std::string xml_unescape(std::string_view text) {
  const std::string element = "<h>" + std::string(text) + "</h>";
  pugi::xml_document document;
  if (!document.load_buffer(element.data(), element.size(), pugi::parse_default)) {
    return std::string(text);
  }
  return document.first_child().text().get();
}

// A stored chapter page, taken apart: the body without its one-line headings, and the text of
// the first such heading.
struct stored_chapter {
  std::string body;
  std::optional<std::string> heading;
};

// Thrown when a stored page's body does not begin with a bare "<body>".
struct stored_page_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

stored_chapter take_apart(std::string_view page, const std::string& file_name) {
  std::size_t open = page.find("<body>");
  if (open == std::string_view::npos)
    throw stored_page_error(file_name + " 的正文不以 <body> 开始");
  open += std::string_view("<body>").size();
  std::size_t close = page.find("</body>", open);
  std::string_view body =
      page.substr(open, close == std::string_view::npos ? page.size() - open : close - open);
  stored_chapter chapter;
  chapter.body.reserve(body.size());
  // Every "<h2" ... ">" ... "</h2>" that crosses no line break goes; the rest stays as stored.
  std::size_t copied = 0;
  for (std::size_t at = body.find("<h2"); at != std::string_view::npos;
       at = body.find("<h2", at + 1)) {
    std::size_t line_end = body.find('\n', at);
    if (line_end == std::string_view::npos) line_end = body.size();
    std::size_t gt = body.find('>', at + 3);
    if (gt == std::string_view::npos || gt >= line_end) continue;
    std::size_t end_tag = body.find("</h2>", gt + 1);
    if (end_tag == std::string_view::npos || end_tag + 5 > line_end) continue;
    if (!chapter.heading) chapter.heading = xml_unescape(body.substr(gt + 1, end_tag - gt - 1));
    chapter.body.append(body.substr(copied, at - copied));
    copied = end_tag + 5;
    at = copied - 1;
  }
  chapter.body.append(body.substr(copied));
  return chapter;
}

// An image of a stored page: the old book's copy goes into the new book (an image from the net,
// which books of older versions may hold, is downloaded). One the old book lacks leaves its alt
// text.
std::optional<std::string> stored_illustration(book_in_progress& book, epub_reader& old_book,
                                               const std::string& src,
                                               const std::string& page_url) {
  std::string scheme_end = src.substr(0, src.find_first_of("/?#"));
  if (scheme_end.find(':') != std::string::npos || src.starts_with("//"))
    return site_illustration(book, src, page_url);
  std::optional<std::string> bytes = old_book.item_by_name(decode_href_path(src));
  std::optional<std::string> copy = bytes ? add_illustration(book, *bytes) : std::nullopt;
  if (!copy) print_yellow("旧书中缺少插图，保留其说明文字: " + src);
  return copy;
}

// A page of the old book reused for the chapter at this place: only when its heading names the
// same chapter as the directory entry, so an inserted or removed chapter never puts one
// chapter's text under another's title. Its illustrations come along.
std::optional<std::string> reusable_body(book_in_progress& book, epub_reader& old_book,
                                         const std::string& file_name, std::string_view link_text,
                                         const std::string& page_url) {
  std::optional<std::string> page = old_book.item_by_name(file_name);
  if (!page) return std::nullopt;
  stored_chapter stored = take_apart(*page, file_name);
  if (!stored.heading || title_key(*stored.heading) != title_key(link_text)) return std::nullopt;
  if (stored.body.find("<img") == std::string::npos) return reusable_markup(std::move(stored.body));
  return to_xhtml_fragment(stored.body, [&](const std::string& src) {
    return stored_illustration(book, old_book, src, page_url);
  });
}

// The page of the chapter at this place: the old book's page when it can be reused, else
// fetched. Every entry needs its chapter id, a reused one too: a directory whose links the update
// cannot read fails the book instead of being half used. An entry without link has no id; its
// empty address would otherwise resolve to the book page and name the book as the chapter.
std::optional<chapter_page> rebuild_page(book_in_progress& book, epub_reader& old_book,
                                         const book_page& page, const std::string& page_url,
                                         int volume, int position, const chapter_entry& entry,
                                         const fetch_plan& plan) {
  const std::string& title = entry.link_text;
  std::optional<std::string> chapter_id;
  if (!entry.href.empty()) chapter_id = resolved_chapter_id(page_url, entry.href);
  if (!chapter_id) throw malformed_entry("章节链接中没有章节号: " + title + " " + entry.href);
  const std::string chapter_url = resolve_url(page_url, entry.href);
  if (std::optional<std::string> body =
          reusable_body(book, old_book, chapter_file_name(volume, position), title, chapter_url))
    return chapter_page{title, std::move(*body), true};
  std::optional<std::string> content =
      fetch_chapter_content(*chapter_id, title, page.headers, {}, plan);
  if (!content) return std::nullopt;
  return chapter_page{title, site_chapter_markup(book, article_inner(*content), chapter_url)};
}

std::string type_name(const std::exception& failure) {
  const char* name = typeid(failure).name();
#if __has_include(<cxxabi.h>)
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> readable(
      abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  if (status == 0 && readable) return readable.get();
#endif
  return name;
}

}  // namespace

book_report qorel_epub_update(const std::optional<std::string>& user_agent,
                              const std::string& book_path, bool rewrite_unchanged) {
  book_report failed;
  failed.file = to_path(book_path);
  failed.format = "epub";
  const auto stop = [&failed](const std::string& reason) {
    failed.mark_failed(reason);
    return failed;
  };
  current_step = "打开书籍 " + book_path;
  // A file that is no EPUB book is the user's file problem, not a fault of the program.
  std::optional<epub_reader> opened;
  try {
    opened.emplace(book_path);
  } catch (const epub_error&) {
    const std::string message =
        "不是可读取的EPUB文件：" + path_string(to_path(book_path).filename());
    print_red(message);
    return stop(message);
  }
  epub_reader& old_book = *opened;

  current_step = "读取书号 " + book_path;
  std::optional<std::string> record = old_book.item_by_id(id_record_item_id);
  if (!record) {
    print("当前仅支持更新2.10版本及以上下载的epub小说");
    return stop("当前仅支持更新2.10版本及以上下载的epub小说");
  }
  book_id_record id = read_id_record(*record);
  failed.book_id = id.id;

  book_details details;
  details.book_id = id.id;
  details.page_url = book_page_url(id.id);
  // A UUID the book already has stays: readers know the book by it.
  if (is_uuid_identifier(old_book.unique_identifier()))
    details.identifier = old_book.unique_identifier();
  std::optional<std::string> agent;
  if (user_agent && !user_agent->empty()) agent = user_agent;

  book_page page;
  if (const std::optional<failed_page_request> failure = request_page(
          [&] {
            current_step = "读取小说页面 " + details.page_url;
            page = get_qorel(details.page_url, agent, book_form::epub, info_line::skipped);
            current_step = "下载封面 " + page.img_url;
            details.cover = download_image(page.img_url);
          },
          connection_failure::raised)) {
    const std::string message = failure->kind == page_failure::timeout
                                    ? "连接超时，请检查网络连接是否正常。"
                                    : "该小说已不存在或禁止网页阅读！（或网络连接异常）";
    print_red(message);
    return stop(message);
  }
  details.title = page.title;
  details.author_name = page.author_name;
  details.intro = page.intro;

  current_step = "读取资源文件";
  book_in_progress book =
      start_book(details, read_book_assets(), update_style(), id_record_text(id.id, id.as_number));
  std::optional<chapter_store> store = open_chapter_store(id.id);
  const fetch_plan plan{0.25, store ? &*store : nullptr};
  const bool gathered =
      add_volumes(book, page.volumes, [&](int volume, int position, const chapter_entry& entry) {
        return rebuild_page(book, old_book, page, details.page_url, volume, position, entry, plan);
      });
  book_report report = epub_report(book, gathered, id.id, page.title);
  report.file = failed.file;
  if (!gathered) return report;
  if (!rewrite_unchanged && report.fetched == 0 && report.skipped.empty()) {
    report.status = book_status::unchanged;
    print(page.title + " 已是最新，不需要更新。");
    return report;
  }
  epub_book rebuilt = finish_book(std::move(book));

  // Windows cannot replace an open file. The writer writes beside the old book and renames over
  // it only when complete, so a failure here leaves the old book as it was.
  current_step = "写入书籍 " + book_path;
  old_book.close();
  write_epub(rebuilt, book_path);
  report.mark_written();
  print_completeness(report);
  print("文件已保存！更新结束！");
  if (store) store->finish();
  return report;
}

void epub_batch_update(const std::optional<std::string>& user_agent) {
  print_yellow("EPUB更新模式处于测试阶段，如发现问题请及时反馈。");
  const fs::path folder = to_path("epub更新");
  const auto listed = books_in_update_folder(
      "epub更新", "请在程序目录下”epub更新“文件夹内放入需更新的epub文件\n按 Enter 键继续...",
      ".epub");
  if (!listed) return;
  const std::vector<std::string>& names = *listed;
  if (names.empty()) {
    print("没有可更新的文件");
    return;
  }
  batch_tally tally;
  for (const std::string& name : names) {
    print("正在更新: " + name);
    try {
      count_in_tally(tally, qorel_epub_update(user_agent, path_string(folder / to_path(name))));
    } catch (const std::exception& failure) {
      report_update_failure(failure);
      ++tally.failed;
    }
  }
  print_batch_tally(tally);
}

void report_update_failure(const std::exception& failure) {
  print_red("发生错误，请保存以下信息并联系开发者：");
  print_red("类型: " + type_name(failure));
  print_red(std::string("描述: ") + failure.what());
  print_red("位置: qorel_epub_update，" + (current_step.empty() ? "未知" : current_step));
}

}  // namespace qorel
