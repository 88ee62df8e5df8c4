#include "update/epub_update.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <memory>
#include <pugixml.hpp>
#include <string_view>
#include <vector>

#include "epub/book_uuid.h"
#include "epub/epub_book.h"
#include "epub/epub_reader.h"
#include "epub/epub_writer.h"
#include "epub/href.h"
#include "epub/xhtml.h"
#include "modes/book_page_read.h"
#include "modes/chapter_loop.h"
#include "modes/epub_images.h"
#include "modes/epub_layout.h"
#include "platform/console.h"
#include "platform/failure_cause.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/interrupt.h"
#include "site/book_page.h"
#include "site/book_reference.h"
#include "site/chapter_fetch.h"
#include "site/text_helpers.h"
#include "update/epub_recheck.h"
#include "update/unchanged_epub.h"

namespace qorel {
namespace {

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
  // The page is held once: its body takes over its memory, and the markup that is already
  // well-formed is moved on as it is.
  stored_chapter stored = take_apart(std::move(*page), file_name);
  if (!stored.heading || chapter_title_key(*stored.heading) != chapter_title_key(link_text))
    return std::nullopt;
  // Written again, so that a page of a book made by an older version takes the present form
  // (its site-relative links lead to the site, its pictures and indents get their classes).
  return to_xhtml_fragment(
      stored.body,
      fragment_sources{[&](const std::string& src) {
                         return stored_illustration(book, old_book, src, page_url);
                       },
                       [&](const std::string& href) { return resolve_url(page_url, href); }});
}

// The chapter id of an entry by the update's rule, nothing when its link holds none. A link
// without address of its own (empty, or only a query or a fragment) points at the book page
// itself, whose digits would name the book as the chapter.
std::optional<std::string> entry_chapter_id(const std::string& page_url,
                                            const chapter_entry& entry) {
  if (entry.href.empty() || entry.href.front() == '?' || entry.href.front() == '#')
    return std::nullopt;
  return resolved_chapter_id(page_url, entry.href);
}

// The chapter loop of the update: the old book's page for the chapter at this place when it can
// be reused, else the chapter fetched.
chapter_loop_job rebuild_job(book_in_progress& book, epub_reader& old_book, const book_page& page,
                             const std::string& page_url) {
  chapter_loop_job loop = epub_loop_job(book, page_url);
  // The old page goes by place and heading, not by id: an entry whose link lost its id keeps
  // the page the book holds for it.
  loop.reuse = [&book, &old_book,
                page_url](const loop_place& place) -> std::optional<chapter_result> {
    std::optional<std::string> body =
        reusable_body(book, old_book, chapter_file_name(place.volume, place.position),
                      place.entry.link_text, resolve_url(page_url, place.entry.href));
    if (!body) return std::nullopt;
    return chapter_result{place.entry.link_text, std::move(*body),
                          entry_chapter_id(page_url, place.entry).value_or("")};
  };
  loop.headers = page.headers;
  loop.fetch_hooks.keep_link_text = true;
  loop.fetch_hooks.find_id = [page_url](const chapter_entry& entry) {
    return entry_chapter_id(page_url, entry);
  };
  // One chapter the book goes without, named by its link text as the update names chapters; the
  // rest of the book is still reused or fetched.
  loop.fetch_hooks.skip_without_id = [](const chapter_entry& entry, const fetch_plan& plan) {
    skip_malformed_entry(
        entry.link_text,
        malformed_entry("章节链接中没有章节号: " + entry.link_text + " " + entry.href), plan);
  };
  return loop;
}

}  // namespace

namespace {

// The kind of a failure in the reader's words, for the details passed on to the developers.
std::string kind_of(const std::exception& failure) {
  if (dynamic_cast<const epub_error*>(&failure)) return "EPUB文件错误";
  if (dynamic_cast<const id_record_error*>(&failure)) return "书号记录错误";
  return failure_kind(failure);
}

// The update of the book at `book_path`; `step` names what it is doing, for a failure.
book_report update_epub_book(const fs::path& book_path, const update_options& options,
                             std::string& step) {
  const std::string shown_path = path_string(book_path);
  book_report report = new_report("", book_format::epub);
  report.file = book_path;
  const auto stop = [&report](const std::string& reason) {
    report.mark_failed(reason);
    return report;
  };
  step = "打开书籍 " + shown_path;
  // A file that is no EPUB book is the user's file problem, not a fault of the program.
  std::optional<epub_reader> opened;
  try {
    opened.emplace(shown_path);
  } catch (const epub_error&) {
    const std::string message = "不是可读取的EPUB文件：" + path_string(book_path.filename());
    print_red(message);
    return stop(message);
  }
  epub_reader& old_book = *opened;

  step = "读取书号 " + shown_path;
  std::optional<std::string> record = old_book.item_by_id(id_record_item_id);
  if (!record) {
    // Another program's EPUB book, or one of a version without the record: not ours to update.
    const std::string message = "当前仅支持更新2.10版本及以上下载的epub小说";
    if (options.kind != update_kind::unattended) print(message);
    report.mark_foreign(message);
    return report;
  }
  if (options.kind == update_kind::unattended) print_updating(book_path);
  book_id_record id = read_id_record(*record);
  report.book_id = id.id;

  book_details details;
  details.book_id = id.id;
  details.page_url = book_page_url(id.id, options.site);
  // The book's options stay with it: its new chapters and texts are in the book's own script.
  details.options = options_from_record(id.options);
  if (const std::optional<std::string> refusal =
          conversion_refusal(details.options, options.convert)) {
    print_red(*refusal);
    return stop(*refusal);
  }
  // A UUID the book already has stays: readers know the book by it.
  if (is_uuid_identifier(old_book.unique_identifier()))
    details.identifier = old_book.unique_identifier();
  std::optional<std::string> agent;
  if (options.user_agent && !options.user_agent->empty()) agent = options.user_agent;

  // A site that cannot be reached is no fault of the program: the text update's message.
  const epub_page_read read =
      read_epub_book_page(details, agent, info_line::skipped, update_page_wording,
                          [&step](std::string stage) { step = std::move(stage); });
  if (read.failure) {
    print_red("更新失败");
    return stop(read.failure->message);
  }
  const book_page& page = read.page;
  report.title = page.title;

  // A book that could not be replaced is reported before any chapter is fetched.
  try {
    check_writable(book_path);
  } catch (const file_error& failure) {
    const std::string message = std::string("无法写入书籍，更新未开始：") + failure.what();
    print_red(message);
    print_red("更新失败");
    return stop(message);
  }

  // On the command line a book in which nothing is new is found before anything is rebuilt.
  const std::vector<chapter_section> sections = volume_sections(page.volumes, page.title);
  const bool unchanged = options.kind == update_kind::unattended && options.recheck == 0 &&
                         every_page_reusable(old_book, sections);
  step = "读取字体和样式表";
  // The book's options stay with it and apply to the chapters fetched now.
  std::optional<book_in_progress> book;
  if (!unchanged)
    book.emplace(start_book(details, read_book_assets(), update_style(),
                            id_record_text(id.id, id.as_number, id.options)));
  report.note_directory(chapter_count(page.volumes));
  report.note_numbering(page);
  book_store_run store(options.folders.store_folder, id.id);
  chapter_loop_job loop = unchanged ? unchanged_book_job(update_style().progress_label)
                                    : rebuild_job(*book, old_book, page, details.page_url);
  loop.site = options.site;
  loop.options = details.options;
  // The chapters the book holds last, fetched again for the text the site revised since.
  // (Without a count nothing is planned: the manifest's ids need not be gathered.)
  epub_recheck recheck = options.recheck > 0
                             ? plan_epub_recheck(page.volumes, old_book.item_ids(), options.recheck)
                             : epub_recheck{};
  apply_epub_recheck(loop, recheck, old_book, report);
  const loop_outcome outcome = run_chapter_loop(sections, loop, store, report);
  if (!outcome.completed()) {
    // Nothing of the book is written.
    print_loop_stop(report);
    report.mark_failed();
    return report;
  }
  if (options.kind == update_kind::unattended && report.fetched == recheck.fetched &&
      report.revised == 0 && report.skipped.empty()) {
    report.mark_unchanged();
    store.finish(report);
    print(page.title + " 已是最新，不需要更新。");
    return report;
  }
  epub_book rebuilt = finish_book(std::move(*book));

  // Windows cannot replace an open file. The writer writes beside the old book and renames over
  // it only when complete, so a failure here leaves the old book as it was.
  step = "写入书籍 " + shown_path;
  old_book.close();
  try {
    write_epub(rebuilt, shown_path);
  } catch (const epub_write_error& failure) {
    // A full or read-only disk is the reader's to mend: its cause, not an internal error. (The
    // book it writes was built here, so this is what the writer's failure comes down to.)
    const std::string message = std::string("无法写入书籍：") + failure.what();
    print_red(message);
    print_red("更新失败");
    return stop(message);
  }
  report.mark_written();
  print_completeness(report);
  print("文件已保存！更新结束！");
  store.finish(report);
  return report;
}

}  // namespace

book_report qorel_epub_update(const fs::path& book_path, const update_options& options) {
  std::string step;
  try {
    return update_epub_book(book_path, options, step);
  } catch (const epub_update_failure&) {
    throw;
  } catch (const std::exception& failure) {
    throw epub_update_failure(step, kind_of(failure), failure_cause(failure));
  }
}

void print_updating(const fs::path& book_path) {
  print("正在更新: " + path_string(book_path.filename()));
}

void report_update_failure(const std::exception& failure) {
  const auto* in_update = dynamic_cast<const epub_update_failure*>(&failure);
  print_red("发生错误，请保存以下信息并联系开发者：");
  print_red("类型: " + (in_update ? in_update->kind : kind_of(failure)));
  print_red("描述: " + (in_update ? std::string(failure.what()) : failure_cause(failure)));
  const std::string step = in_update && !in_update->step.empty() ? in_update->step : "未知";
  print_red("位置: 更新EPUB书籍时，" + step);
}

}  // namespace qorel
