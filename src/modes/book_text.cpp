#include "modes/book_text.h"

#include "encoding/encode.h"
#include "modes/update_record.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/digest.h"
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
                     double pause_seconds, const chapter_fetcher& fetch) {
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

void save_partial_on_failure(const book_text& book, const fs::path& book_path,
                             const std::string& encoding, const std::function<void()>& download) {
  try {
    download();
  } catch (const std::exception& failure) {
    print_red(std::string("发生异常: \n") + failure.what());
    print("正在尝试保存文件...");
    try {
      write_bytes(book_path, encode_text(book.content, encoding));
    } catch (const std::exception& write_failure) {
      print_red(std::string("保存文件失败，已下载的内容没有保存：") + write_failure.what());
      return;
    }
    print("文件已保存！");
  }
}

}  // namespace qorel
