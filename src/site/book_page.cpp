#include "site/book_page.h"

#include <nlohmann/json.hpp>

#include "platform/http.h"
#include "site/html.h"
#include "site/text_helpers.h"
#include "site/text_preamble.h"

namespace qorel {
namespace {

html_node require(html_node node, std::string_view what) {
  if (node == nullptr) throw missing_element("页面缺少" + std::string(what));
  return node;
}

chapter_entry read_entry(html_node item) {
  html_node link = find_first(item, "a");
  return {text_of(link), attribute(link, "href").value_or("")};
}

std::vector<chapter_entry> read_entries(html_node scope) {
  std::vector<chapter_entry> entries;
  for (html_node item : find_all(scope, "div", "chapter-item")) entries.push_back(read_entry(item));
  return entries;
}

std::string cover_address(html_node root) {
  html_node script = require(
      find_first_with_attribute(root, "script", "type", "application/ld+json"), "结构化数据");
  auto data = nlohmann::json::parse(text_of(script), nullptr, /*allow_exceptions=*/false);
  if (!data.is_object()) throw missing_element("结构化数据不是JSON对象");
  auto image = data.find("image");
  if (image == data.end() || !image->is_array() || image->empty() || !(*image)[0].is_string())
    throw missing_element("结构化数据缺少封面地址");
  return (*image)[0].get<std::string>();
}

std::vector<volume_entry> read_volumes(html_node root) {
  html_node directory = require(find_first(root, "div", "page-directory-content"), "目录");
  std::vector<volume_entry> volumes;
  for (html_node volume : child_elements(directory, "div")) {
    volume_entry entry;
    if (html_node title = find_first(volume, "div", "volume")) entry.volume_title = text_of(title);
    entry.chapters = read_entries(volume);
    volumes.push_back(std::move(entry));
  }
  return volumes;
}

}  // namespace

book_page parse_book_page(std::string_view html, book_form form) {
  html_document document(html);
  html_node root = document.root();
  if (root == nullptr) throw missing_element("页面为空");

  book_page page;
  page.title = rename(text_of(require(find_first(root, "h1"), "标题")));
  page.info = text_of(require(find_first(root, "div", "page-header-info"), "小说信息"));
  page.intro = text_of(require(find_first(root, "div", "page-abstract-content"), "简介"));
  page.content = text_preamble(page.title, page.info, page.intro);
  page.chapters = read_entries(root);
  if (form == book_form::epub) {
    page.author_name = text_of(require(find_first(root, "span", "author-name-text"), "作者"));
    page.img_url = cover_address(root);
    page.volumes = read_volumes(root);
  }
  return page;
}

book_page get_qorel(const std::string& url, const std::optional<std::string>& user_agent,
                    book_form form) {
  http_options options;
  options.timeout = std::chrono::seconds(20);
  options.user_agent = user_agent;
  options.bypass_proxy = true;
  http_reply reply = http_get(url, options);
  book_page page = parse_book_page(reply.text(), form);
  page.headers.user_agent = user_agent;
  return page;
}

}  // namespace qorel
