#include "modes/book_text.h"

#include <openssl/evp.h>

#include "encoding/encode.h"
#include "modes/update_record.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "platform/progress.h"
#include "site/book_reference.h"

namespace qorel {
namespace {

// UTF-8 text, Base64 with the standard alphabet.
constexpr std::string_view notice_base64 =
    "CgrjgJDmuKnppqjmj5DnpLrjgJHmnKzkuabnlLEgUW9yZWwg5LiL6L295Zmo5LuO5YWs5byA572R6aG15pW055CG77yM5L"
    "uF"
    "5L6b5Liq5Lq656a757q/"
    "6ZiF6K+744CC5aaC5p6c5Zac5qyi6L+Z5pys5Lmm77yM6K+35Yiw5Y6f56uZ5pSv5oyB5L2c6ICF"
    "77yB";

std::string decode_base64(std::string_view text) {
  std::string bytes(text.size() / 4 * 3, '\0');
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int>(text.size()));
  if (length < 0) return {};
  // EVP_DecodeBlock counts the padding as decoded zero bytes.
  std::size_t padding = 0;
  for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) ++padding;
  bytes.resize(static_cast<std::size_t>(length) - padding);
  return bytes;
}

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
                     double pause_seconds, const chapter_fetcher& fetch, book_report& report) {
  report.chapters = chapters.size();
  const std::size_t notice_position = chapters.size() / 2;
  const std::size_t run_length = start < chapters.size() ? chapters.size() - start : 0;
  progress_bar bar("下载进度", run_length);
  for (std::size_t position = 0; position < run_length; ++position) {
    pause(pause_seconds);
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

chapter_fetcher text_chapters(const request_headers& headers) {
  return [headers](const chapter_entry& entry) { return get_api(entry, headers); };
}

void write_book_and_record(const book_text& book, const std::string& title,
                           const fs::path& book_path, const std::string& url,
                           const std::string& encoding, const fs::path& data_folder) {
  write_bytes(book_path, encode_text(book.content, encoding));
  print("已保存" + title + ".txt");
  write_update_record(data_folder / to_path(title + ".upd"), url, book.last_chapter_id, encoding,
                      book_path);
}

book_report text_book_report(const std::string& url, const std::string& title,
                             const fs::path& book_path) {
  book_report report;
  report.book_id = book_id_from_page_url(url);
  report.title = title;
  report.format = "text";
  report.file = book_path;
  return report;
}

void save_partial_on_failure(const book_text& book, const fs::path& book_path,
                             const std::string& encoding, book_report& report,
                             const std::function<void()>& download) {
  // Ctrl+C and every other failure: the text gathered so far is saved all the same.
  const auto save_partial = [&](const std::string& description) {
    print_red("发生异常: \n" + description);
    print("正在尝试保存文件...");
    try {
      write_bytes(book_path, encode_text(book.content, encoding));
    } catch (const std::exception& write_failure) {
      print_red(std::string("保存文件失败，已下载的内容没有保存：") + write_failure.what());
      report.mark_failed(write_failure.what());
      return;
    }
    report.mark_written();
    print_completeness(report);
    print("文件已保存！");
  };
  try {
    download();
  } catch (const user_interrupt&) {
    report.interrupted = true;
    report.error = "interrupted";
    save_partial("");
  } catch (const std::exception& failure) {
    report.error = failure.what();
    save_partial(failure.what());
  }
}

}  // namespace qorel
