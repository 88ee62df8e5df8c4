// A chapter API reply as any body may be: the fast reader gives what a JSON object built from
// the same body gives (nlohmann's reading, the program's first): the same text of data.content,
// or the same kind of failure.

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "site/chapter_reply.h"

namespace {

qorel::chapter_reply built_object_reading(std::string_view body) {
  using qorel::reply_reading;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view body = qorel::fuzz::as_text(data, size);
  const qorel::chapter_reply fast = qorel::read_chapter_reply(body);
  const qorel::chapter_reply expected = built_object_reading(body);
  FUZZ_CHECK(fast.reading == expected.reading);
  FUZZ_CHECK(fast.content == expected.content);
  return 0;
}
