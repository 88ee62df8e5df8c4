#include "modes/qorel_chapter.h"

#include "encoding/encode.h"
#include "modes/book_page_read.h"
#include "modes/book_text.h"
#include "modes/save_path.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "platform/progress.h"
#include "site/book_reference.h"
#include "site/chapter_fetch.h"

namespace qorel {
namespace {

constexpr std::string_view preamble_file = "简介.txt";

void write_chapters(const book_page& page, const fs::path& folder, const std::string& encoding,
                    std::size_t start, const fetch_plan& plan, book_report& report) {
  const std::string preamble = encode_text(page.content, encoding);
  bool preamble_written = false;
  const std::size_t run_length = start < page.chapters.size() ? page.chapters.size() - start : 0;
  progress_bar bar("下载进度", run_length);
  for (std::size_t i = start; i < page.chapters.size(); ++i) {
    std::optional<chapter_result> chapter =
        get_api(page.chapters[i], page.headers, book_form::text, plan);
    if (chapter) {
      const encoded_text encoded =
          encode_counted(chapter->chapter_title + "\n" + chapter->chapter_text, encoding);
      if (!preamble_written) {
        write_bytes(folder / to_path(preamble_file), preamble);
        print("简介已保存");
        preamble_written = true;
      }
      write_bytes(folder / to_path(fit_file_name(chapter->chapter_title, ".txt")), encoded.bytes);
      print("已获取: " + chapter->chapter_title);
      report.note_fetched();
      report.dropped_characters += encoded.dropped;
    } else {
      report.note_skipped(page.chapters[i]);
    }
    bar.advance();
  }
}

}  // namespace

book_report qorel_c(const std::string& url, const std::string& encoding,
                    const std::optional<std::string>& user_agent, int path_choice,
                    const std::string& start_chapter_id, const fs::path& config_path,
                    const std::optional<given_output>& given) {
  std::optional<book_page> page = read_book_page(url, user_agent, connection_failure::reported);
  if (!page) return failed_page_report(url, "chapters");
  book_report report;
  report.book_id = book_id_from_url(url);
  report.title = page->title;
  report.format = "chapters";
  report.chapters = page->chapters.size();
  // Files already written stay whatever ends the run; a failure here only ends it.
  const auto stopped = [&](std::string_view message, const std::exception& failure) {
    print_red(std::string(message) + failure.what());
    report.error = failure.what();
  };
  try {
    report.file = choose_save_path("chapter", save_kind::folder, "", path_choice, given,
                                   page->title, config_path);
    fs::create_directories(report.file);
    if (!target_can_be_created(report.file / to_path(preamble_file), report)) return report;
    std::optional<chapter_store> store = open_chapter_store(book_id_from_url(url));
    write_chapters(*page, report.file, encoding, find_start_index(page->chapters, start_chapter_id),
                   fetch_plan{0.25, store ? &*store : nullptr}, report);
    if (store) store->finish();
  } catch (const fs::filesystem_error& failure) {
    stopped("无法创建保存文件夹，下载已停止：", failure);
  } catch (const file_error& failure) {
    stopped("无法写入文件，下载已停止：", failure);
  } catch (const malformed_entry& failure) {
    stopped("章节目录有误，下载已停止：", failure);
  } catch (const missing_article& failure) {
    stopped("章节内容有误，下载已停止：", failure);
  } catch (const user_interrupt&) {
    // The dialogue ends the program on it; the command line reports the book first.
    if (!given) throw;
    report.interrupted = true;
    report.error = "interrupted";
    if (report.fetched != 0) report.mark_written();
    return report;
  }
  if (report.fetched == 0 && report.error) {
    report.status = book_status::failed;
    return report;
  }
  report.mark_written();
  print_completeness(report);
  return report;
}

}  // namespace qorel
