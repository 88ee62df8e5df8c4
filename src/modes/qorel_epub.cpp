#include "modes/qorel_epub.h"

#include <cctype>
#include <chrono>
#include <string_view>

#include "epub/epub_writer.h"
#include "epub/xhtml.h"
#include "modes/epub_layout.h"
#include "modes/save_path.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/http.h"
#include "platform/interrupt.h"
#include "platform/progress.h"
#include "site/book_page.h"
#include "site/book_reference.h"
#include "site/chapter_fetch.h"

namespace qorel {
namespace {

// The book id of a canonical book page address: the digits after the book-page marker, or the
// address's first run of digits (the site's origin holds none).
std::string book_id_from_url(std::string_view url) {
  book_reference reference = parse_book_reference(url);
  if (reference.outcome == reference_outcome::book_id) return reference.id;
  std::size_t start = 0;
  while (start < url.size() && !std::isdigit(static_cast<unsigned char>(url[start]))) ++start;
  std::size_t end = start;
  while (end < url.size() && std::isdigit(static_cast<unsigned char>(url[end]))) ++end;
  return std::string(url.substr(start, end - start));
}

// Every chapter of every volume, fetched in directory order into the book. A chapter that
// fails its three attempts gets no page, but its position number stays used.
void fetch_chapters(book_in_progress& book, const book_page& page) {
  int volume_number = 0;
  for (const volume_entry& volume : page.volumes) {
    ++volume_number;
    if (!volume.volume_title)
      throw missing_element("第" + std::to_string(volume_number) + "卷没有卷名");
    print(*volume.volume_title);
    progress_bar bar(book.style.progress_label, volume.chapters.size());
    int position = 0;
    for (const chapter_entry& entry : volume.chapters) {
      ++position;
      pause(0.25);
      std::optional<chapter_result> chapter = get_api(entry, page.headers, book_form::epub);
      bar.advance();
      if (!chapter) continue;
      add_chapter(book, volume_number, position, chapter->chapter_title,
                  to_xhtml_fragment(chapter->chapter_text));
      print("已获取 " + chapter->chapter_title);
    }
    end_volume(book, volume_number, *volume.volume_title);
  }
}

}  // namespace

void qorel_epub(const std::string& url, const std::optional<std::string>& user_agent,
                int path_choice, const fs::path& config_path) {
  book_details details;
  details.book_id = book_id_from_url(url);
  details.page_url = url;

  book_page page;
  try {
    page = get_qorel(url, user_agent, book_form::epub);
    http_options cover_request;
    cover_request.timeout = std::chrono::seconds(20);
    cover_request.bypass_proxy = false;
    details.cover = http_get(page.img_url, cover_request).body;
  } catch (const http_timeout&) {
    print_red("连接超时，请检查网络连接是否正常。");
    return;
  } catch (const missing_element&) {
    print_red("获取详情失败：该小说不存在或禁止网页阅读！（或网络连接异常）");
    return;
  } catch (const http_error& e) {
    // Refused connection, name resolution, TLS: the same words, with the cause.
    print_red("获取详情失败：该小说不存在或禁止网页阅读！（或网络连接异常）");
    print_red(e.what());
    return;
  }
  details.title = page.title;
  details.author_name = page.author_name;
  details.intro = page.intro;

  book_in_progress book;
  try {
    book =
        start_book(details, read_book_assets(), download_style(), id_record_text(details.book_id));
  } catch (const file_error& e) {
    print_red(std::string("发生异常: \n") + e.what());
    return;
  }
  try {
    fetch_chapters(book, page);
  } catch (const user_interrupt&) {
    print_red("发生异常: \n");
    return;
  } catch (const std::exception& e) {
    print_red(std::string("发生异常: \n") + e.what());
    return;
  }
  epub_book finished = finish_book(std::move(book));

  fs::path target =
      get_save_path("epub", save_kind::file, ".epub", path_choice, page.title, config_path);
  try {
    write_epub(finished, path_string(target));
  } catch (const epub_write_error& e) {
    print_red("文件保存失败: " + path_string(target));
    print_red(e.what());
    return;
  }
  print("文件已保存！");
}

}  // namespace qorel
