#include "modes/book_text.h"

#include "encoding/encode.h"
#include "modes/update_record.h"
#include "platform/console.h"
#include "platform/digest.h"
#include "platform/interrupt.h"
#include "platform/progress.h"
#include "site/book_reference.h"
#include "store/chapter_store.h"

namespace qorel {
namespace {

// UTF-8 text, Base64 with the standard alphabet.
constexpr std::string_view notice_base64 =
    "CgrjgJDmuKnppqjmj5DnpLrjgJHmnKzkuabnlLEgUW9yZWwg5LiL6L295Zmo5LuO5YWs5byA572R6aG15pW055CG77yM5L"
    "uF"
    "5L6b5Liq5Lq656a757q/"
    "6ZiF6K+744CC5aaC5p6c5Zac5qyi6L+Z5pys5Lmm77yM6K+35Yiw5Y6f56uZ5pSv5oyB5L2c6ICF"
    "77yB";

}  // namespace

std::string mid_book_notice() { return decode_base64(notice_base64); }

std::size_t find_start_index(const std::vector<chapter_entry>& chapters,
                             const std::string& start_chapter_id) {
  std::size_t start = 0;
  if (start_chapter_id == "0") return start;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    if (chapter_id_from_href(chapters[i].href) == start_chapter_id) start = i;
  }
  return start;
}

void gather_chapters(book_text& book, const std::vector<chapter_entry>& chapters, std::size_t start,
                     const chapter_fetcher& fetch, book_report& report) {
  report.chapters = chapters.size();
  const std::size_t notice_position = chapters.size() / 2;
  const std::size_t run_length = start < chapters.size() ? chapters.size() - start : 0;
  progress_bar bar("下载进度", run_length);
  for (std::size_t position = 0; position < run_length; ++position) {
    std::optional<chapter_result> chapter = fetch(chapters[start + position]);
    if (chapter) {
      book.content += "\n\n\n" + chapter->chapter_title + "\n" + chapter->chapter_text;
      book.last_chapter_id = chapter->chapter_id;
      if (position == notice_position) book.content += mid_book_notice();
      print("已获取 " + chapter->chapter_title);
      report.note_fetched();
    } else {
      report.note_skipped(chapters[start + position]);
    }
    bar.advance();
  }
}

chapter_fetcher text_chapters(const request_headers& headers, const fetch_plan& plan) {
  return [headers, plan](const chapter_entry& entry) {
    return get_api(entry, headers, book_form::text, plan);
  };
}

std::size_t write_book_and_record(book_text& book, const std::string& title,
                                  const fs::path& book_path, const std::string& url,
                                  const std::string& encoding, const fs::path& data_folder) {
  const encoded_text encoded = encode_counted(book.content, encoding);
  write_bytes(book_path, encoded.bytes);
  book.written = true;
  print("已保存" + title + ".txt");
  write_update_record(download_record_path(data_folder, title, book_path), url,
                      book.last_chapter_id, encoding, book_path);
  return encoded.dropped;
}

void report_dropped_characters(std::size_t dropped, const std::string& encoding) {
  if (dropped == 0) return;
  print_yellow("注意：有 " + std::to_string(dropped) + " 个字符无法用 " + encoding +
               " 编码保存，已从文件中略去。");
}

book_report text_book_report(const std::string& url, const std::string& title,
                             const fs::path& book_path) {
  book_report report;
  report.book_id = book_id_from_url(url);
  report.title = title;
  report.format = "text";
  report.file = book_path;
  return report;
}

void report_written_book(book_report& report, std::size_t dropped, const std::string& encoding) {
  report.dropped_characters = dropped;
  report.mark_written();
  print_completeness(report);
  report_dropped_characters(dropped, encoding);
}

void fetch_and_save_text_book(book_text& book, const book_page& page, std::size_t start,
                              const fetch_plan& plan, const fs::path& book_path,
                              const std::string& url, const std::string& encoding,
                              const fs::path& data_folder, book_report& report,
                              const chapter_fetcher& fetch,
                              const std::function<void()>& after_write) {
  gather_chapters(book, page.chapters, start, fetch ? fetch : text_chapters(page.headers, plan),
                  report);
  const std::size_t dropped =
      write_book_and_record(book, page.title, book_path, url, encoding, data_folder);
  if (after_write) after_write();
  if (plan.store) plan.store->finish();
  report_written_book(report, dropped, encoding);
  print("已完成");
}

fs::path partial_book_path(const fs::path& book_path) {
  fs::path partial = book_path;
  partial.replace_filename(book_path.stem());
  partial += to_path("（未完成）");
  partial += book_path.extension();
  return partial;
}

bool target_can_be_created(const fs::path& target, book_report& report) {
  try {
    check_writable(target);
    return true;
  } catch (const file_error& failure) {
    const std::string message = std::string("无法在此位置保存文件，下载未开始：") + failure.what();
    print_red(message);
    report.mark_failed(message);
    return false;
  }
}

namespace {

// Saves what was downloaded before `failure` (empty for Ctrl+C) stopped the download.
// A book that stood at `book_path` before this run is never replaced by this run's partial text.
void save_partial(const book_text& book, const fs::path& book_path, const std::string& encoding,
                  std::string_view failure, bool book_stood_there, book_report& report) {
  print_red(std::string("发生异常: \n") + std::string(failure));
  print("正在尝试保存文件...");
  const bool beside = book_stood_there && !book.written;
  const fs::path target = beside ? partial_book_path(book_path) : book_path;
  try {
    const encoded_text encoded = encode_counted(book.content, encoding);
    write_bytes(target, encoded.bytes);
    report.dropped_characters = encoded.dropped;
  } catch (const std::exception& write_failure) {
    print_red(std::string("保存文件失败，已下载的内容没有保存：") + write_failure.what());
    report.mark_failed(write_failure.what());
    return;
  }
  report.file = target;
  report.mark_written();
  print_completeness(report);
  print("文件已保存！");
  if (beside)
    print_yellow("原有的 " + path_string(book_path) + " 保持不变；未完成的书籍已另存为 " +
                 path_string(target) + "，它没有更新记录，无法更新。");
}

}  // namespace

void save_partial_on_failure(const book_text& book, const fs::path& book_path,
                             const std::string& encoding, book_report& report,
                             const std::function<void()>& download) {
  std::error_code error;
  const bool book_stood_there = fs::exists(book_path, error);
  try {
    download();
  } catch (const user_interrupt&) {
    report.interrupted = true;
    report.error = "interrupted";
    save_partial(book, book_path, encoding, "", book_stood_there, report);
  } catch (const std::exception& failure) {
    report.error = failure.what();
    save_partial(book, book_path, encoding, failure.what(), book_stood_there, report);
  }
}

}  // namespace qorel
