#include "update/text_update.h"

#include <algorithm>
#include <exception>

#include "encoding/encode.h"
#include "modes/update_record.h"
#include "platform/console.h"
#include "platform/http.h"
#include "platform/interrupt.h"
#include "platform/progress.h"
#include "site/book_page.h"
#include "site/book_reference.h"
#include "site/chapter_fetch.h"

namespace qorel {
namespace {

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  std::size_t start = 0;
  for (auto found = text.find(from); found != std::string_view::npos;
       found = text.find(from, start)) {
    result.append(text.substr(start, found - start));
    result.append(to);
    start = found + from.size();
  }
  result.append(text.substr(start));
  return result;
}

// Where appending begins: after the last entry whose id is the recorded one, else at the start.
struct directory_walk {
  std::size_t start = 0;
  std::optional<std::string> last_id;
};

directory_walk walk_directory(const std::string& url, const std::vector<chapter_entry>& chapters,
                              const std::string& recorded_id) {
  directory_walk walk;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    walk.last_id = resolved_chapter_id(url, chapters[i].href);
    if (walk.last_id == recorded_id) walk.start = i + 1;
  }
  return walk;
}

// The digest check. False when the book is not to be updated.
bool digest_allows_update(const update_record& record, const fs::path& book_path,
                          const std::string& novel_name, update_kind kind) {
  if (record.older) {
    print_yellow("此小说可能由老版本下载，跳过hash校验");
    return true;
  }
  if (file_sha256(book_path) == *record.save_sha256) {
    print_green("hash校验通过！");
    return true;
  }
  print_red("hash校验未通过！");
  if (kind == update_kind::unattended) {
    print_red("《" + novel_name + "》已被修改，没有更新");
    return false;
  }
  for (;;) {
    const std::string answer = read_line("这往往意味着文件已被修改，是否继续更新？(yes/no):");
    if (answer == "yes") return true;
    if (answer == "no") break;
    print("输入错误，请重新输入");
  }
  print_red(kind == update_kind::single ? "更新已取消" : "《" + novel_name + "》的更新已取消");
  return false;
}

}  // namespace

fs::path record_path_for(const fs::path& data_folder, std::string_view book_file_name) {
  return data_folder / to_path(replace_all(book_file_name, ".txt", ".upd"));
}

std::string novel_name_for(std::string_view book_file_name) {
  return replace_all(book_file_name, ".txt", "");
}

std::string dropped_path(std::string_view answer) {
  const auto end = answer.find_last_not_of(' ');
  answer = end == std::string_view::npos ? std::string_view{} : answer.substr(0, end + 1);
  if (answer.size() >= 2 && (answer.front() == '"' || answer.front() == '\'') &&
      answer.back() == answer.front())
    answer = answer.substr(1, answer.size() - 2);
  return std::string(answer);
}

std::string download_novel(const std::string& url, const std::string& encoding,
                           const std::optional<std::string>& user_agent,
                           const std::string& start_chapter_id, const fs::path& txt_file_path) {
  book_report ignored;
  return download_novel(url, encoding, user_agent, start_chapter_id, txt_file_path, ignored);
}

std::string download_novel(const std::string& url, const std::string& encoding,
                           const std::optional<std::string>& user_agent,
                           const std::string& start_chapter_id, const fs::path& txt_file_path,
                           book_report& report) {
  book_page page;
  try {
    page = get_qorel(url, user_agent);
  } catch (const http_timeout&) {
    print_red("连接超时，请检查网络连接是否正常。");
    return std::string(update_timeout);
  } catch (const missing_element&) {
    print_red("该小说已不存在或禁止网页阅读！（或网络连接异常）");
    return std::string(update_not_found);
  } catch (const http_error& failure) {
    print_red(std::string("无法连接到小说网站：") + failure.what());
    return std::string(update_failed);
  }

  const directory_walk walk = walk_directory(url, page.chapters, start_chapter_id);
  report.title = page.title;
  report.chapters = page.chapters.size() - std::min(walk.start, page.chapters.size());
  if (walk.start >= page.chapters.size()) return std::string(update_current);

  // Opening for appending without writing anything: a book that cannot take the chapters is
  // reported before any chapter is fetched, and its record stays as it was.
  try {
    append_bytes(txt_file_path, "");
  } catch (const file_error& failure) {
    print_red(failure.what());
    return std::string(update_failed);
  }

  std::string last_appended = start_chapter_id;
  try {
    progress_bar bar("更新进度", page.chapters.size() - walk.start);
    for (std::size_t i = walk.start; i < page.chapters.size(); ++i) {
      if (const auto chapter = get_api(page.chapters[i], page.headers)) {
        append_bytes(txt_file_path,
                     encode_text("\n\n\n" + chapter->chapter_title + "\n" + chapter->chapter_text,
                                 encoding));
        last_appended = chapter->chapter_id;
        print("已增加: " + chapter->chapter_title);
        report.note_fetched();
      } else {
        report.note_skipped(page.chapters[i]);
      }
      bar.advance();
    }
  } catch (const user_interrupt&) {
    print_red("发生异常: \n");
    print_red("更新已被中断");
    report.interrupted = true;
    report.error = "interrupted";
    return last_appended;
  } catch (const std::exception& failure) {
    print_red(std::string("发生异常: \n") + failure.what());
    print_red("更新已被中断");
    report.error = failure.what();
    return last_appended;
  }
  // Every entry was fetched through get_api, which needs a chapter id in the last link too.
  return walk.last_id.value_or(last_appended);
}

book_outcome update_text_book(const fs::path& book_path, const fs::path& record_path,
                              const std::string& novel_name,
                              const std::optional<std::string>& user_agent, update_kind kind,
                              book_report& report) {
  report.title = novel_name;
  report.file = book_path;
  report.format = "text";
  const auto stop = [&](std::string reason) {
    report.mark_failed(std::move(reason));
    return book_outcome::stopped;
  };
  print("正在尝试更新: " + novel_name);
  update_record record;
  try {
    record = read_update_record(record_path);
  } catch (const record_error& failure) {
    print_red(std::string("无法读取更新信息文件：") + failure.what());
    return stop(failure.what());
  }
  report.book_id = book_id_from_page_url(record.url);
  if (record.damaged) {
    print_red("信息文件已损坏，可能由于使用2.8.0/1/2版本导致，请重新下载此小说");
    return stop("信息文件已损坏");
  }
  try {
    if (!digest_allows_update(record, book_path, novel_name, kind)) return stop("hash校验未通过");
  } catch (const file_error& failure) {
    print_red(failure.what());
    return stop(failure.what());
  }
  print("上次更新时间" + record.last_update_time);

  const std::string result = download_novel(record.url, record.encoding, user_agent,
                                            record.last_chapter_id, book_path, report);
  if (result == update_current) {
    report.status = book_status::unchanged;
    print(novel_name + " 已是最新，不需要更新。\n");
  } else if (result == update_timeout || result == update_not_found || result == update_failed) {
    report.mark_failed("更新失败");
    print_red("更新失败");
  } else {
    report.mark_written();
    print_completeness(report);
    print(novel_name + " 已更新完成。\n");
    try {
      write_update_record(record_path, record.url, result, record.encoding, book_path);
    } catch (const file_error& failure) {
      print_red(std::string("无法写入更新信息文件：") + failure.what());
    }
  }
  return book_outcome::appended;
}

}  // namespace qorel
