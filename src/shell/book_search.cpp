#include "shell/book_search.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "platform/console.h"
#include "platform/http.h"
#include "platform/interrupt.h"
#include "shell/answers.h"
#include "site/endpoints.h"

namespace qorel {
namespace {

// The reply lacks what the search needs.
struct unreadable_reply : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const nlohmann::json& member(const nlohmann::json& object, const char* key) {
  if (!object.is_object() || !object.contains(key)) {
    throw unreadable_reply(std::string("缺少 ") + key);
  }
  return object.at(key);
}

std::string text_member(const nlohmann::json& object, const char* key) {
  const nlohmann::json& value = member(object, key);
  if (!value.is_string()) throw unreadable_reply(std::string(key) + " 不是文本");
  return value.get<std::string>();
}

// The id becomes part of the book page address, so only digits are taken.
std::string id_member(const nlohmann::json& object) {
  const nlohmann::json& value = member(object, "book_id");
  std::string id = value.is_number_unsigned() ? value.dump()
                   : value.is_string()        ? value.get<std::string>()
                                              : std::string();
  if (!is_decimal_digits(id)) throw unreadable_reply("book_id 不是数字");
  return id;
}

std::string word_count_member(const nlohmann::json& object) {
  const nlohmann::json& value = member(object, "word_count");
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return value.dump();
  throw unreadable_reply("word_count 既不是数字也不是文本");
}

std::vector<found_book> read_results(const std::string& body) {
  const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
  if (reply.is_discarded()) throw unreadable_reply("不是JSON");
  const nlohmann::json& list = member(member(reply, "data"), "search_book_data_list");
  if (!list.is_array()) throw unreadable_reply("search_book_data_list 不是列表");
  std::vector<found_book> books;
  for (const nlohmann::json& entry : list) {
    books.push_back({text_member(entry, "book_name"), text_member(entry, "author"),
                     id_member(entry), word_count_member(entry)});
  }
  return books;
}

// The site's results for `keyword`, or nothing after reporting why there are none.
std::optional<std::vector<found_book>> query_site(const std::string& keyword) {
  try {
    return find_books(keyword);
  } catch (const search_failed& e) {
    print_red(e.what());
  }
  return std::nullopt;
}

}  // namespace

std::vector<found_book> find_books(const std::string& keyword) {
  http_options options;
  options.timeout = std::chrono::milliseconds(0);  // the search waits as long as the site takes
  options.user_agent = std::nullopt;
  options.bypass_proxy = false;
  const std::string url = settings().site_origin +
                          "/api/author/search/search_book/v1?filter=127,127,127,127&page_count=10"
                          "&page_index=0&query_type=0&query_word=" +
                          percent_encode(keyword);
  try {
    return read_results(http_get(url, options).text());
  } catch (const http_timeout& e) {
    throw search_failed(std::string("搜索请求失败：") + e.what());
  } catch (const http_error& e) {
    throw search_failed(std::string("搜索请求失败：") + e.what());
  } catch (const unreadable_reply& e) {
    throw search_failed(std::string("无法读取搜索结果（") + e.what() + "），请重新搜索。");
  }
}

std::string percent_encode(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                            byte == '_' || byte == '~';
    if (unreserved) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(hex[byte >> 4]);
      out.push_back(hex[byte & 0x0F]);
    }
  }
  return out;
}

std::optional<std::string> search() {
  try {
    for (;;) {
      const std::string keyword = read_line("请输入搜索关键词（按下Ctrl+C返回）：");
      const std::optional<std::vector<found_book>> books = query_site(keyword);
      if (!books) continue;
      for (std::size_t i = 0; i < books->size(); ++i) {
        const found_book& b = (*books)[i];
        print(std::to_string(i + 1) + ". 名称：" + b.name + " 作者：" + b.author + " ID：" + b.id +
              " 字数：" + b.word_count);
      }
      for (;;) {
        const std::string answer = read_line("请选择一个结果, 输入r以重新搜索：");
        if (answer == "r") {
          clear_screen();
          break;
        }
        if (auto chosen = numbered_choice(answer, books->size())) return (*books)[*chosen - 1].id;
        print("输入无效，请重新输入。");
      }
    }
  } catch (const user_interrupt&) {
    return std::nullopt;
  }
}

}  // namespace qorel
