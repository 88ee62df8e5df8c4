#include "update/text_recheck.h"

#include <algorithm>
#include <span>
#include <vector>

#include "encoding/encode.h"
#include "formats/update_journal.h"
#include "formats/update_record.h"
#include "modes/book_text.h"
#include "platform/console.h"
#include "platform/digest.h"

namespace qorel {
namespace {

// A chapter as the book holds it: "\n\n\n{title}\n{text}", encoded after the book's start.
std::string chapter_bytes(const chapter_result& chapter, const std::string& encoding) {
  return encode_counted("\n\n\n" + chapter.chapter_title + "\n" + chapter.chapter_text, encoding,
                        text_position::continuation)
      .bytes;
}

std::string heading_bytes(std::string_view title, const std::string& encoding) {
  return encode_counted("\n\n\n" + std::string(title) + "\n", encoding, text_position::continuation)
      .bytes;
}

// Where each fetched chapter begins in `book`, found from the end: the last chapter's heading
// last, each earlier one before the next. Empty when one cannot be found (the book lacks a
// chapter, or the site renamed it).
std::vector<std::size_t> chapter_starts(const std::string& book,
                                        const std::vector<chapter_result>& fetched,
                                        std::span<const chapter_entry> entries,
                                        const std::string& encoding) {
  std::vector<std::size_t> starts(fetched.size());
  std::size_t end = book.size();
  for (std::size_t k = fetched.size(); k-- > 0;) {
    std::size_t found = std::string::npos;
    for (const std::string& title : {fetched[k].chapter_title, entries[k].link_text}) {
      const std::string heading = heading_bytes(title, encoding);
      if (heading.size() > end) continue;
      found = book.rfind(heading, end - heading.size());
      if (found != std::string::npos) break;
    }
    if (found == std::string::npos) return {};
    starts[k] = found;
    end = found;
  }
  return starts;
}

}  // namespace

chapter_loop_job text_update_loop(const download_request& request, const book_page& page,
                                  std::string_view taken_line) {
  chapter_loop_job loop;
  loop.progress_label = "更新进度";
  loop.pause_seconds = update_chapter_pause_seconds;
  loop.headers = page.headers;
  loop.site = request.site;
  loop.options = request.options;
  loop.taken_line = taken_line;
  return loop;
}

recheck_outcome recheck_text_chapters(const download_request& request, const book_page& page,
                                      std::size_t held_end, const text_recheck_job& job,
                                      book_store_run& store, book_report& report) {
  const std::size_t count = std::min(job.count, held_end);
  if (count == 0) return recheck_outcome::unchanged;
  const std::span<const chapter_entry> entries =
      std::span(page.chapters).subspan(held_end - count, count);

  std::vector<chapter_result> fetched;
  chapter_loop_job loop = text_update_loop(request, page, "已重新获取: ");
  loop.take = [&](const loop_place&, const taken_chapter& taken) {
    fetched.push_back(taken.chapter);
  };
  const chapter_section section{std::nullopt, entries};
  const loop_outcome outcome = run_chapter_loop(std::span(&section, 1), loop, store, report);
  if (!outcome.completed()) return recheck_outcome::stopped;
  // A chapter whose attempts all failed is kept as the book holds it.
  if (fetched.size() != count) {
    print_yellow("有章节未能重新获取，书中已有的章节保持不变");
    return recheck_outcome::unchanged;
  }

  const std::string book = read_file(job.book_path);
  const std::vector<std::size_t> starts = chapter_starts(book, fetched, entries, request.encoding);
  if (starts.empty()) {
    print_yellow("书中找不到要重新获取的章节，已有的章节保持不变");
    return recheck_outcome::left_alone;
  }
  // The notice of a whole-book download follows its middle chapter; it stays there.
  const std::string notice =
      encode_counted(mid_book_notice(), request.encoding, text_position::continuation).bytes;
  std::optional<std::size_t> first_changed;
  std::string rewritten;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t end = k + 1 < count ? starts[k + 1] : book.size();
    const std::string_view held = std::string_view(book).substr(starts[k], end - starts[k]);
    std::string now = chapter_bytes(fetched[k], request.encoding);
    if (held.size() == now.size() + notice.size() && held.ends_with(notice)) now += notice;
    if (held != now) {
      if (!first_changed) first_changed = k;
      print_yellow("已修订: " + fetched[k].chapter_title);
      report.note_revised();
    }
    if (first_changed) rewritten += now;
  }
  if (!first_changed) return recheck_outcome::unchanged;

  std::string bytes = book.substr(0, starts[*first_changed]);
  bytes += rewritten;
  sha256_hasher before;
  before.update(book);
  sha256_hasher after;
  after.update(bytes);
  // A run killed between the book and its record leaves a pending record that the next update
  // settles.
  write_pending_record(job.record_path, {job.last_chapter_id, book.size(), before.finish_hex()},
                       {job.last_chapter_id, bytes.size(), after.finish_hex()}, job.record_url,
                       request.encoding, {});
  write_bytes(job.book_path, bytes);
  write_update_record(job.record_path, job.record_url, job.last_chapter_id, request.encoding,
                      job.book_path, job.record_options);
  close_journal(job.record_path);
  return recheck_outcome::rewritten;
}

}  // namespace qorel
