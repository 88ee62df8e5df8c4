#include "site/keyword_search.h"

#include <nlohmann/json.hpp>

#include "encoding/percent.h"
#include "encoding/utf8.h"
#include "platform/http.h"
#include "site/endpoints.h"
#include "site/text_helpers.h"

namespace qorel {
namespace {

// The result refers into `object`, so it is valid only while the parsed reply lives. A null, array
// or plain value counts as lacking the key.
const nlohmann::json& member(const nlohmann::json& object, const char* key) {
  if (!object.is_object() || !object.contains(key)) {
    throw unreadable_search_reply(std::string("缺少 ") + key);
  }
  return object.at(key);
}

std::string text_member(const nlohmann::json& object, const char* key) {
  const nlohmann::json& value = member(object, key);
  if (!value.is_string()) throw unreadable_search_reply(std::string(key) + " 不是文本");
  return value.get<std::string>();
}

// The id becomes part of the book page address, so only digits are taken.
std::string id_member(const nlohmann::json& object) {
  const nlohmann::json& value = member(object, "book_id");
  // An unsigned number dumps as bare digits, 42 as "42". A negative number, a fraction or another
  // type gives an empty string for the digit check below.
  std::string id = value.is_number_unsigned() ? value.dump()
                   : value.is_string()        ? value.get<std::string>()
                                              : std::string();
  if (!is_decimal_digits(id)) throw unreadable_search_reply("book_id 不是数字");
  return id;
}

std::string word_count_member(const nlohmann::json& object) {
  const nlohmann::json& value = member(object, "word_count");
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return value.dump();
  throw unreadable_search_reply("word_count 既不是数字也不是文本");
}

}  // namespace

std::vector<found_book> read_search_results(const std::string& body) {
  // The `false` turns parse exceptions off: bad JSON comes back as a discarded value, which the
  // next line turns into the search's own exception.
  const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
  if (reply.is_discarded()) throw unreadable_search_reply("不是JSON");
  const nlohmann::json& list = member(member(reply, "data"), "search_book_data_list");
  if (!list.is_array()) throw unreadable_search_reply("search_book_data_list 不是列表");
  std::vector<found_book> books;
  for (const nlohmann::json& entry : list) {
    books.push_back({text_member(entry, "book_name"), text_member(entry, "author"),
                     id_member(entry), word_count_member(entry)});
  }
  return books;
}

std::vector<found_book> search_site(std::string_view keyword, const endpoints& site) {
  http_options options;
  options.timeout = std::chrono::milliseconds(0);
  options.user_agent = std::nullopt;
  options.bypass_proxy = false;
  const std::string url = site.site_origin +
                          "/api/author/search/search_book/v1?filter=127,127,127,127&page_count=10"
                          "&page_index=0&query_type=0&query_word=" +
                          percent_encode(keyword);
  return read_search_results(http_get(url, options).text());
}

std::string percent_encode(std::string_view text) {
  return percent_encode(text, [](unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
  });
}

}  // namespace qorel
