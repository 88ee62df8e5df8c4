#include "update/text_update.h"

#include <algorithm>
#include <exception>
#include <fstream>

#include "encoding/encode.h"
#include "formats/update_journal.h"
#include "formats/update_record.h"
#include "modes/book_page_read.h"
#include "modes/book_text.h"
#include "modes/chapter_loop.h"
#include "platform/console.h"
#include "platform/http.h"
#include "platform/interrupt.h"
#include "site/book_page.h"
#include "site/book_reference.h"
#include "site/chapter_fetch.h"
#include "site/text_preamble.h"

namespace qorel {
namespace {

// Where appending begins: after the last entry whose id is the recorded one.
struct directory_walk {
  std::size_t start = 0;
  bool found = false;  // the recorded id is in the directory
  std::optional<std::string> last_id;
};

directory_walk walk_directory(const std::string& url, const std::vector<chapter_entry>& chapters,
                              const std::string& recorded_id) {
  directory_walk walk;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    walk.last_id = resolved_chapter_id(url, chapters[i].href);
    if (walk.last_id == recorded_id) {
      walk.start = i + 1;
      walk.found = true;
    }
  }
  return walk;
}

// A failure that left the book and its record as they were: printed, noted in `report` as the
// cause, and returned as `update_failed`.
std::string failed_before_appending(const std::string& cause, book_report& report) {
  print_red(cause);
  report.mark_stopped(cause);
  return std::string(update_failed);
}

// Before the site is asked: the record's encoding can write the chapters, and the record and its
// pending record can be written, so that an update never appends what it cannot record. Returns
// the cause when not.
std::optional<std::string> update_cannot_start(const update_record& record,
                                               const fs::path& record_path) {
  if (!is_known_encoding(record.encoding))
    return "更新信息文件记录的编码无法识别：" + record.encoding;
  try {
    check_writable(record_path);
    check_writable(pending_record_path(record_path));
  } catch (const file_error& failure) {
    return std::string("无法写入更新信息文件：") + failure.what();
  }
  return std::nullopt;
}

// The encoding a downloaded book begins in, told by its first line, when that is not the
// record's: the record is then another book's (a copy of the title in another encoding, whose
// record an earlier version let take over this one's), and appending with it would put
// unreadable text into the book. Nothing when the book agrees with the record or its start
// tells nothing (the reader changed it).
std::optional<std::string> other_encoding_of_book(const fs::path& book_path,
                                                  const std::string& record_encoding) {
  if (!is_known_encoding(record_encoding)) return std::nullopt;  // reported before appending
  const std::string preamble = text_preamble("", "", "");
  const std::string first_line = preamble.substr(0, preamble.find('\n') + 1);
  const auto appended_form = [&](std::string_view encoding) {
    return encode_counted(first_line, encoding, text_position::continuation).bytes;
  };
  std::ifstream in(system_path(book_path), std::ios::binary);
  std::string start(256, '\0');
  in.read(start.data(), static_cast<std::streamsize>(start.size()));
  start.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  const std::string recorded = appended_form(record_encoding);
  std::optional<std::string> other;
  for (const std::string_view encoding : offered_encodings()) {
    if (!start.starts_with(encode_counted(first_line, encoding).bytes)) continue;
    // Encodings that write this text alike (gb2312, gbk, gb18030) agree with the book.
    if (appended_form(encoding) == recorded) return std::nullopt;
    if (!other) other = std::string(encoding);
  }
  return other;
}

// Stops a book whose record is in another encoding than the book itself, with a line that says
// so. False when the book is not to be updated.
bool encoding_agrees(const update_record& record, const fs::path& book_path,
                     const std::string& novel_name) {
  const std::optional<std::string> other = other_encoding_of_book(book_path, record.encoding);
  if (!other) return true;
  print_red("《" + novel_name + "》是 " + *other + " 编码的，而更新信息文件记录的编码是 " +
            record.encoding + "，它属于另一份同名的书；为避免写入乱码，本书没有更新");
  return false;
}

// The digest check. False when the book is not to be updated.
bool digest_allows_update(const update_record& record, const fs::path& book_path,
                          const std::string& novel_name, update_kind kind) {
  if (record.older) {
    print_yellow("此小说可能由老版本下载，跳过hash校验");
    return encoding_agrees(record, book_path, novel_name);
  }
  if (file_sha256(book_path) == *record.save_sha256) {
    print_green("hash校验通过！");
    return true;
  }
  print_red("hash校验未通过！");
  if (!encoding_agrees(record, book_path, novel_name)) return false;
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

// Settles what an update killed mid-way left behind, before the digest check sees the book.
// The cause, printed, when the book is not to be updated now.
std::optional<std::string> settle_interrupted_update(const fs::path& book_path,
                                                     const fs::path& record_path) {
  try {
    switch (recover_interrupted_update(book_path, record_path)) {
      case journal_recovery::none:
      case journal_recovery::not_matched:
        return std::nullopt;
      case journal_recovery::moved_on:
      case journal_recovery::held_back:
        print_yellow("上次更新曾被中断，已按书中实际内容修正更新信息文件");
        return std::nullopt;
      case journal_recovery::cut_back:
        print_yellow("上次更新曾被中断，已删去书末不完整的章节并修正更新信息文件");
        return std::nullopt;
    }
  } catch (const file_error& failure) {
    std::string cause = std::string("无法恢复上次中断的更新：") + failure.what();
    print_red(cause);
    return cause;
  }
  return std::nullopt;
}

// Reports the appending stopped by what `report` notes; the record then names the last chapter
// appended.
std::string interrupted_at(const std::string& last_appended, const book_report& report) {
  print_loop_stop(report);
  print_red("更新已被中断");
  if (report.interrupted)
    print_yellow("已追加的章节已保存在书中，更新信息文件随之更新；再次更新时将从中断处继续。");
  return last_appended;
}

}  // namespace

std::string dropped_path(std::string_view answer) {
  const auto end = answer.find_last_not_of(' ');
  answer = end == std::string_view::npos ? std::string_view{} : answer.substr(0, end + 1);
  if (answer.size() >= 2 && (answer.front() == '"' || answer.front() == '\'') &&
      answer.back() == answer.front())
    answer = answer.substr(1, answer.size() - 2);
  return std::string(answer);
}

std::string download_novel(const download_request& request, const append_target& target,
                           book_report& report) {
  const std::string& url = request.book.page_url;
  book_page page;
  if (const std::optional<reported_page_failure> failure =
          request_book_page([&] { page = get_qorel(url, request.user_agent); },
                            connection_failure::reported, update_page_wording)) {
    // The JSON line of the command line names the cause its console line gave.
    report.mark_stopped(failure->message);
    switch (failure->kind) {
      case page_failure::timeout:
        return std::string(update_timeout);
      case page_failure::missing_element:
        return std::string(update_not_found);
      case page_failure::connection:
        return std::string(update_failed);
    }
  }

  convert_book_page(request.options, page);
  const directory_walk walk = walk_directory(url, page.chapters, request.start_chapter_id);
  report.title = page.title;
  report.note_directory(page.chapters.size());
  report.note_numbering(page);
  // Appending the whole directory again would put every chapter in the book twice.
  if (!walk.found)
    return failed_before_appending(
        "上次更新的最后一章已不在目录中，为避免重复，本书未更新；如需完整的书，请重新下载。",
        report);
  book_store_run store(target.store_folder, request.book.id);
  if (target.recheck) {
    try {
      if (recheck_text_chapters(request, page, walk.start, *target.recheck, store, report) ==
          recheck_outcome::stopped)
        return interrupted_at(request.start_chapter_id, report);
    } catch (const file_error& failure) {
      return failed_before_appending(failure.what(), report);
    }
  }
  if (walk.start >= page.chapters.size()) {
    // Revised chapters were written, and no chapter is new.
    if (report.revised > 0) {
      report.mark_written();
      store.finish(report);
      return walk.last_id.value_or(request.start_chapter_id);
    }
    report.mark_unchanged();
    store.finish(report);
    return std::string(update_current);
  }

  // Opening for appending without writing anything: a book that cannot take the chapters is
  // reported before any chapter is fetched, and its record stays as it was.
  try {
    append_bytes(target.book_path, "");
  } catch (const file_error& failure) {
    return failed_before_appending(failure.what(), report);
  }

  std::string last_appended = request.start_chapter_id;
  std::optional<append_journal> journal;
  try {
    if (!target.record_path.empty())
      journal.emplace(target.book_path, target.record_path, url, request.encoding,
                      request.start_chapter_id);
  } catch (const std::exception& failure) {
    return failed_before_appending(failure.what(), report);
  }
  // A byte-order mark belongs at the start of the file only, so only an empty book gets one.
  std::error_code size_error;
  bool book_empty = fs::file_size(target.book_path, size_error) == 0 && !size_error;

  chapter_loop_job loop = text_update_loop(request, page, "已增加: ");
  loop.take = [&](const loop_place&, const taken_chapter& taken) {
    const chapter_result& chapter = taken.chapter;
    const encoded_text encoded = encode_counted(
        "\n\n\n" + chapter.chapter_title + "\n" + chapter.chapter_text, request.encoding,
        book_empty ? text_position::file_start : text_position::continuation);
    if (journal)
      journal->append(encoded.bytes, chapter.chapter_id);
    else
      append_bytes(target.book_path, encoded.bytes);
    book_empty = false;
    report.note_dropped(encoded.dropped);
    last_appended = chapter.chapter_id;
  };
  const loop_outcome outcome =
      run_chapter_loop(entries_from(page.chapters, walk.start), loop, store, report);
  // A failure before the first chapter went in (the journal could not be written, say) left
  // the book as it was: the update failed.
  if (outcome.end == loop_end::failed && last_appended == request.start_chapter_id) {
    print_loop_stop(report);
    return std::string(update_failed);
  }
  if (!outcome.completed()) return interrupted_at(last_appended, report);
  // The chapters are in the book as they were appended.
  report.mark_written();
  store.finish(report);
  // Every entry was fetched through get_api, which needs a chapter id in the last link too.
  return walk.last_id.value_or(last_appended);
}

book_outcome update_text_book(const fs::path& book_path, const fs::path& record_path,
                              const std::string& novel_name, const update_options& options,
                              book_report& report) {
  report.title = novel_name;
  report.file = book_path;
  report.format = book_format::text;
  const auto stop = [&](std::string reason) {
    report.mark_failed(std::move(reason));
    return book_outcome::stopped;
  };
  print("正在尝试更新: " + novel_name);
  if (std::optional<std::string> cause = settle_interrupted_update(book_path, record_path))
    return stop(std::move(*cause));
  update_record record;
  try {
    record = read_update_record(record_path);
  } catch (const record_error& failure) {
    std::string cause = std::string("无法读取更新信息文件：") + failure.what();
    print_red(cause);
    return stop(std::move(cause));
  }
  const book_ref book = book_ref_for_url(record.url, options.site);
  report.book_id = book.id;
  if (record.damaged) {
    std::string cause = "信息文件已损坏，可能由于使用2.8.0/1/2版本导致，请重新下载此小说";
    print_red(cause);
    return stop(std::move(cause));
  }
  try {
    if (!digest_allows_update(record, book_path, novel_name, options.kind))
      return stop("hash校验未通过");
  } catch (const file_error& failure) {
    print_red(failure.what());
    return stop(failure.what());
  }
  if (const std::optional<std::string> cause = update_cannot_start(record, record_path)) {
    print_red(*cause);
    print_red("更新失败");
    return stop(*cause);
  }
  if (const std::optional<std::string> refusal =
          conversion_refusal(options_from_record(record.options), options.convert)) {
    print_red(*refusal);
    return stop(*refusal);
  }
  print("上次更新时间" + record.last_update_time);
  std::optional<text_recheck_job> recheck;
  if (options.recheck > 0) {
    // Only a book exactly as the program left it is rewritten: the reader's own changes stay.
    if (record.older || file_sha256(book_path) != *record.save_sha256)
      print_yellow("《" + novel_name + "》" +
                   (record.older ? "的更新信息文件没有hash，无法确认书未被改动" : "已被修改") +
                   "，已有的章节不重新获取");
    else
      recheck = text_recheck_job{book_path,      record_path,    record.url, record.last_chapter_id,
                                 record.options, options.recheck};
  }

  report.site_asked = true;
  download_request request;
  request.book = book;
  request.encoding = record.encoding;
  request.user_agent = options.user_agent;
  request.start_chapter_id = record.last_chapter_id;
  request.site = options.site;
  // The options the book was downloaded with apply to its new chapters too.
  request.options = options_from_record(record.options);
  const std::string result = download_novel(
      request, {book_path, record_path, options.folders.store_folder, recheck}, report);
  if (result == update_current) {
    report.mark_unchanged();
    print(novel_name + " 已是最新，不需要更新。\n");
  } else if (result == update_timeout || result == update_not_found || result == update_failed) {
    report.mark_failed(report.error.value_or("更新失败"));
    print_red("更新失败");
  } else {
    report_written_book(report, record.encoding, request.options);
    // The dialogue has always called an interrupted update done once the appended chapters are
    // recorded; the command line's log says that only part of the new chapters came.
    if (options.kind == update_kind::unattended && (report.interrupted || report.error))
      print_yellow("《" + novel_name +
                   "》只更新了一部分：已追加的章节已保存，再次更新时将从中断处继续。");
    else
      print(novel_name + " 已更新完成。\n");
    try {
      write_update_record(record_path, record.url, result, record.encoding, book_path,
                          record.options);
      close_journal(record_path);
    } catch (const file_error& failure) {
      // The chapters are in the book; the pending record lets the next update put the record
      // right.
      const std::string cause = std::string("无法写入更新信息文件：") + failure.what();
      print_red(cause);
      report.mark_stopped(cause);
      report.mark_written();
    }
  }
  return book_outcome::appended;
}

}  // namespace qorel
