#include "modes/book_text.h"

#include "encoding/chinese_script.h"
#include "encoding/encode.h"
#include "formats/update_journal.h"
#include "formats/update_record.h"
#include "modes/book_lock.h"
#include "modes/saved_book.h"
#include "platform/console.h"
#include "platform/digest.h"
#include "platform/failure_cause.h"
#include "platform/interrupt.h"
#include "site/book_reference.h"
#include "site/text_helpers.h"

namespace qorel {
namespace {

// UTF-8 text, Base64 with the standard alphabet.
constexpr std::string_view notice_base64 =
    "CgrjgJDmuKnppqjmj5DnpLrjgJHmnKzkuabnlLEgUW9yZWwg5LiL6L295Zmo5LuO5YWs5byA572R6aG15pW055CG77yM5L"
    "uF"
    "5L6b5Liq5Lq656a757q/"
    "6ZiF6K+744CC5aaC5p6c5Zac5qyi6L+Z5pys5Lmm77yM6K+35Yiw5Y6f56uZ5pSv5oyB5L2c6ICF"
    "77yB";

// The book at `path` as the state before a download replaces it: its size and digest, with
// no chapter, so that a run killed before the book was replaced leaves the record alone.
pending_state state_before_download(const fs::path& path) {
  std::error_code error;
  // A book that is not there is described as size 0 with the digest of no bytes. A check that
  // fails ends here too, as the `error_code` overload returns false instead of throwing.
  if (!fs::is_regular_file(path, error)) return {"", 0, sha256_hasher().finish_hex()};
  return {"", fs::file_size(path), file_sha256(path)};
}

// Finishes the book, writes it to `report.file`, prints "已保存{title}.txt" and writes the update
// record in `data_folder` (see `download_record_path`), as one step: a pending record names
// the new book first, so a run killed between the book and its record is settled by the next
// update; the record holds the book's options. Returns the number of characters the encoding
// could not hold.
std::size_t write_book_and_record(book_text& book, const download_request& request,
                                  const fs::path& data_folder, const book_report& report) {
  const std::string& url = request.book.page_url;
  const std::string& encoding = request.encoding;
  book.text.finish();
  const fs::path record_path = download_record_path(data_folder, report.title, report.file);
  write_pending_record(
      record_path, state_before_download(report.file),
      {book.last_chapter_id.value_or("None"), book.text.size(), book.text.sha256_hex()}, url,
      encoding, {}, options_record(request.options));
  book.text.write_to(report.file);
  book.written = true;
  print("已保存" + report.title + ".txt");
  write_update_record(record_path, url, book.last_chapter_id, encoding, report.file,
                      options_record(request.options));
  close_journal(record_path);
  return book.text.dropped();
}

void report_dropped_characters(std::size_t dropped, const std::string& encoding,
                               const book_options& options) {
  if (dropped == 0) return;
  print_yellow("注意：有 " + std::to_string(dropped) + " 个字符无法用 " + encoding +
               " 编码保存，已从文件中略去。");
  // The site writes Simplified characters, which a Traditional encoding lacks in numbers.
  if (is_traditional_encoding(encoding) && options.convert == book_options{}.convert)
    print_yellow("提示：" + encoding +
                 " 是繁体字编码；先转换为繁体字可保留这些字符：命令行用 --convert s2t，"
                 "交互式程序用 qorel config convert s2t。");
}

// The titles a chapter of `chapters` may carry in a text book: the link text as the downloads
// make it file-name safe, and as the debug download keeps it.
std::vector<std::string> chapter_titles(const std::vector<chapter_entry>& chapters) {
  std::vector<std::string> titles;
  titles.reserve(chapters.size() * 2);
  for (const chapter_entry& entry : chapters) {
    titles.push_back(rename(entry.link_text));
    if (titles.back() != entry.link_text) titles.push_back(entry.link_text);
  }
  return titles;
}

// A run whose book lacks chapters of the book that stood at its path before (`saved`, read
// before the run): the new book is written beside it, without a record, and the saved book and
// its record stay as they are. False, with nothing written, when the new book holds every
// chapter of the saved one.
bool saved_beside(book_text& book, const download_request& request,
                  const std::optional<saved_text_chapters>& saved, std::size_t start,
                  book_report& report) {
  book.text.finish();
  if (!saved || !lacks_chapters(saved->held, book.text.counted_chapters())) return false;
  const beside_reason reason = beside_reason_for(!report.skipped.empty(), start);
  const std::size_t number = reason == beside_reason::later_start ? start + 1 : report.fetched;
  const fs::path saved_path = report.file;
  const fs::path target = beside_path(saved_path, beside_mark(reason, number));
  book.text.write_to(target);
  report.file = target;
  report.note_dropped(book.text.dropped());
  report_written_book(report, request.encoding, request.options);
  print_yellow(beside_line(reason, number, saved_path, target, /*without_record=*/true));
  return true;
}

// Saves what was downloaded before the stop noted in `report`. A book that stood at the path
// before this run is never replaced by this run's partial text.
void save_partial(book_text& book, bool book_stood_there, bool chapters_kept, book_report& report) {
  print_loop_stop(report);
  print("正在尝试保存文件...");
  const fs::path book_path = report.file;
  const bool beside = book_stood_there && !book.written;
  const fs::path target =
      beside ? beside_path(book_path, beside_mark(beside_reason::skipped, 0)) : book_path;
  try {
    book.text.finish();
    book.text.write_to(target);
    report.note_dropped(book.text.dropped());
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
  if (report.interrupted && chapters_kept)
    print_yellow("下载已中断，已获取的章节已保存到文件并保留；再次下载同一本书时将从中断处继续。");
}

}  // namespace

std::string mid_book_notice() { return decode_base64(notice_base64); }

std::size_t find_start_index(const std::vector<chapter_entry>& chapters,
                             const std::string& start_chapter_id) {
  std::size_t start = 0;
  if (start_chapter_id == "0") return start;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    // No break on a match, so a later duplicate wins: with ids 11, 12, 11 a start of "11" gives
    // index 2.
    if (chapter_id_from_href(chapters[i].href) == start_chapter_id) start = i;
  }
  return start;
}

book_report text_book_report(const book_ref& book, const std::string& title,
                             const fs::path& book_path) {
  book_report report = new_report(book.id, book_format::text);
  report.title = title;
  report.file = book_path;
  return report;
}

bool target_can_be_created(const fs::path& target, book_report& report) {
  try {
    check_writable(target);
    return true;
  } catch (const file_error& failure) {
    // A `file_error` becomes a message and a failed report; other exceptions pass to the caller.
    const std::string message = std::string("无法在此位置保存文件，下载未开始：") + failure.what();
    print_red(message);
    report.mark_failed(message);
    return false;
  }
}

bool text_book_can_be_saved(const fs::path& book_path, const fs::path& data_folder,
                            book_report& report) {
  if (!target_can_be_created(book_path, report)) return false;
  try {
    const fs::path record_path = download_record_path(data_folder, report.title, book_path);
    check_writable(record_path);
    // The pending record is a file of its own and is written before the book, so it is checked as
    // well as the final record.
    check_writable(pending_record_path(record_path));
    return true;
  } catch (const file_error& failure) {
    const std::string message =
        std::string("无法在数据文件夹中保存更新记录，下载未开始：") + failure.what();
    print_red(message);
    report.mark_failed(message);
    return false;
  }
}

void report_written_book(book_report& report, const std::string& encoding,
                         const book_options& options) {
  report.mark_written();
  print_completeness(report);
  report_dropped_characters(report.dropped_characters, encoding, options);
}

void fetch_and_save_text_book(const download_request& request, const book_page& page,
                              std::size_t start, const program_folders& folders,
                              const text_book_job& job, book_report& report) {
  const std::optional<book_hold> hold = hold_book(report.file, folders, report.title, report);
  if (!hold) return;
  std::error_code error;
  const bool book_stood_there = fs::exists(report.file, error);
  book_text book{encoded_book(request.encoding), std::nullopt};
  // The book this run may replace is read now, so that no two books are held at once.
  std::optional<saved_text_chapters> saved;
  if (book_stood_there) {
    const std::vector<std::string> titles = chapter_titles(page.chapters);
    saved = read_saved_text_chapters(
        report.file, download_record_path(folders.data_folder, report.title, report.file),
        request.encoding, titles);
    if (saved) book.text.count_chapters(saved->encoding, titles);
  }
  book.text.add(page.content);
  report.note_directory(page.chapters.size());
  report.note_numbering(page);

  chapter_loop_job loop;
  loop.progress_label = "下载进度";
  loop.pause_seconds = job.pause_seconds;
  loop.headers = page.headers;
  loop.site = request.site;
  loop.options = request.options;
  if (job.fetch_hooks) loop.fetch_hooks = job.fetch_hooks(book);
  const std::size_t notice_position = page.chapters.size() / 2;
  const std::string notice = book_text_in_script(request.options, mid_book_notice());
  std::string piece;
  loop.take = [&](const loop_place& place, const taken_chapter& taken) {
    piece.assign("\n\n\n").append(taken.chapter.chapter_title).append("\n");
    piece.append(taken.chapter.chapter_text);
    if (place.run_position == notice_position) piece.append(notice);
    book.text.add(piece);
    book.last_chapter_id = taken.chapter.chapter_id;
  };

  book_store_run store(folders.store_folder, report.book_id);
  loop_outcome outcome = run_chapter_loop(entries_from(page.chapters, start), loop, store, report);
  if (outcome.completed()) {
    try {
      if (book_stood_there && saved_beside(book, request, saved, start, report)) {
        store.finish(report);
        print("已完成");
        return;
      }
      report.note_dropped(write_book_and_record(book, request, folders.data_folder, report));
      if (job.after_write) job.after_write();
      report_written_book(report, request.encoding, request.options);
      store.finish(report);
      print("已完成");
      return;
    } catch (const user_interrupt&) {
      report.mark_interrupted();
      outcome = {loop_end::interrupted, std::current_exception()};
    } catch (const std::exception& failure) {
      report.mark_stopped(failure_cause(failure));
      outcome = {loop_end::failed, std::current_exception()};
    }
  }
  if (job.on_stop == text_stop_rule::pass_on) std::rethrow_exception(outcome.stop);
  save_partial(book, book_stood_there, store.keeps_chapters(), report);
}

}  // namespace qorel
