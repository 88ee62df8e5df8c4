#include "site/chapter_reply.h"

#include <simdjson.h>

#include <nlohmann/json.hpp>
#include <optional>

namespace qorel {
namespace {

// The value of the last member named `key`: a later member of the same name replaces an
// earlier one, as it does in an object built from the document.
std::optional<simdjson::dom::element> last_member(simdjson::dom::object object,
                                                  std::string_view key) {
  std::optional<simdjson::dom::element> found;
  for (const simdjson::dom::key_value_pair member : object)
    if (member.key == key) found = member.value;
  return found;
}

}  // namespace

chapter_reply read_chapter_reply_as_object(std::string_view body) {
  try {
    const auto json = nlohmann::json::parse(body);
    if (!json.is_object()) return {reply_reading::no_content, {}};
    const auto data = json.find("data");
    if (data == json.end() || !data->is_object()) return {reply_reading::no_content, {}};
    const auto content = data->find("content");
    if (content == data->end()) return {reply_reading::no_content, {}};
    if (!content->is_string()) return {reply_reading::content_not_text, {}};
    return {reply_reading::content, content->get<std::string>()};
  } catch (const nlohmann::json::exception&) {
    return {reply_reading::not_json, {}};
  }
}

chapter_reply read_chapter_reply(std::string_view body) {
  // One parser per thread: its buffers grow to the largest reply once and serve every later one.
  thread_local simdjson::dom::parser parser;
  simdjson::dom::element document;
  if (parser.parse(body.data(), body.size()).get(document) != simdjson::SUCCESS)
    return read_chapter_reply_as_object(body);
  simdjson::dom::object reply;
  if (document.get_object().get(reply) != simdjson::SUCCESS) return {reply_reading::no_content, {}};
  const std::optional<simdjson::dom::element> data_member = last_member(reply, "data");
  simdjson::dom::object data;
  if (!data_member || data_member->get_object().get(data) != simdjson::SUCCESS)
    return {reply_reading::no_content, {}};
  const std::optional<simdjson::dom::element> content = last_member(data, "content");
  if (!content) return {reply_reading::no_content, {}};
  std::string_view text;
  if (content->get_string().get(text) != simdjson::SUCCESS)
    return {reply_reading::content_not_text, {}};
  return {reply_reading::content, std::string(text)};
}

}  // namespace qorel
