#include "modes/epub_images.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>

#include "epub/image_convert.h"
#include "epub/xhtml.h"
#include "platform/console.h"
#include "platform/http.h"
#include "platform/interrupt.h"
#include "platform/sha1.h"
#include "site/book_reference.h"

namespace qorel {
namespace {

bool web_address(std::string_view url) {
  return url.starts_with("http://") || url.starts_with("https://");
}

http_reply get_image(const std::string& url) {
  http_options request;
  request.timeout = std::chrono::seconds(20);
  request.bypass_proxy = false;
  request.max_body = max_image_bytes;
  return http_get(url, request);
}

}  // namespace

std::optional<std::string> site_illustration(book_in_progress& book, const std::string& src,
                                             const std::string& base_url) {
  std::string_view trimmed = src;
  // For a blank `src` the search gives `npos`, which `min` cuts to the length; the line below then
  // relies on `npos + 1` being 0, so the result is empty.
  trimmed.remove_prefix(std::min(trimmed.size(), trimmed.find_first_not_of(" \t\r\n")));
  trimmed = trimmed.substr(0, trimmed.find_last_not_of(" \t\r\n") + 1);
  if (trimmed.empty()) return std::nullopt;
  std::string url = resolve_url(base_url, trimmed);
  // The remembered value may be empty: an address that failed once is not requested or warned
  // about again.
  if (auto known = book.image_addresses.find(url); known != book.image_addresses.end())
    return known->second;

  std::optional<std::string> copy;
  std::string why;
  if (!web_address(url)) {
    why = "不是网络地址";
  } else {
    try {
      // An error page is no image either, but the reader is told what the site answered.
      const http_reply reply = get_image(url);
      if (reply.status < 200 || reply.status >= 300) {
        why = "HTTP " + std::to_string(reply.status);
      } else {
        copy = add_illustration(book, reply.body);
        if (!copy) why = "不是图片";
      }
    } catch (const user_interrupt&) {
      // Passed on before the address is remembered, so an interrupted download does not count as a
      // failed image.
      throw;
    } catch (const std::exception& e) {
      why = e.what();
    }
  }
  if (!copy) print_yellow("插图无法下载，保留其说明文字: " + url + "（" + why + "）");
  book.image_addresses.emplace(url, copy);
  return copy;
}

// The reply's status is not looked at here, and exceptions from the request reach the caller.
std::string download_image(const std::string& url) { return get_image(url).body; }

std::optional<std::string> add_illustration(book_in_progress& book, std::string_view bytes) {
  std::optional<book_picture> picture = book_picture_of(bytes);
  if (!picture) return std::nullopt;
  // Named after the bytes stored, so that an update, which takes the stored copy from the old
  // book, names it as the download did.
  std::string name = "img_" + hex_digits(sha1(picture->bytes)).substr(0, 20);
  std::string file_name = "images/" + name + std::string(picture->kind.extension);
  if (book.image_names.insert(file_name).second) {
    epub_item& item = book.book.items.emplace_back();
    item.id = name;
    item.file_name = file_name;
    item.media_type = picture->kind.media_type;
    item.data = std::move(picture->bytes);
  }
  return file_name;
}

std::string site_chapter_markup(book_in_progress& book, std::string_view html,
                                const std::string& base_url) {
  // A link relative to the site would point into the book: it leads to the site instead.
  return to_xhtml_fragment(
      html, fragment_sources{
                [&](const std::string& src) { return site_illustration(book, src, base_url); },
                [&](const std::string& href) { return resolve_url(base_url, href); }});
}

}  // namespace qorel
