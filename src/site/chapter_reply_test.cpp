#include "site/chapter_reply.h"

#include <gtest/gtest.h>

#include <string>

namespace qorel {
namespace {

struct reply_case {
  std::string body;
  reply_reading reading;
  std::string content;  // when `reading` is `content`
};

void expect_readings(const std::vector<reply_case>& cases) {
  for (const reply_case& c : cases) {
    const chapter_reply read = read_chapter_reply(c.body);
    EXPECT_EQ(read.reading, c.reading) << c.body;
    EXPECT_EQ(read.content, c.content) << c.body;
  }
}

TEST(ChapterReply, TakesTheTextOfDataContent) {
  expect_readings({
      {R"({"code":0,"data":{"content":"<article><p>甲</p></article>"}})", reply_reading::content,
       "<article><p>甲</p></article>"},
      {R"({"data":{"content":""}})", reply_reading::content, ""},
      // Escapes decoded: quotes, line breaks, a slash, a character and a surrogate pair.
      {R"({"data":{"content":"\"a\"\n\/\u7532\ud83d\ude00"}})", reply_reading::content,
       "\"a\"\n/甲😀"},
      // A member name written with an escape is the same name.
      {R"({"d\u0061ta":{"cont\u0065nt":"x"}})", reply_reading::content, "x"},
      // A member named twice counts with its last value, in the reply and in data.
      {R"({"data":{"content":"first"},"data":{"content":"last"}})", reply_reading::content, "last"},
      {R"({"data":{"content":"first","content":"last"}})", reply_reading::content, "last"},
      {R"({"data":{"content":"kept"},"data":{}})", reply_reading::no_content, ""},
      {R"({"data":{"content":1,"content":"text"}})", reply_reading::content, "text"},
      // Everything else of the reply is not read, but it is JSON.
      {" \r\n\t{\"x\":[1,2.5e3,true,null,{}],\"data\":{\"content\":\"y\",\"z\":-0}} ",
       reply_reading::content, "y"},
      {"{\"data\":{\"content\":\"\\u0000\"}}", reply_reading::content, std::string(1, '\0')},
  });
}

TEST(ChapterReply, ContentThatIsNoTextIsToldApart) {
  expect_readings({
      {R"({"data":{"content":null}})", reply_reading::content_not_text, ""},
      {R"({"data":{"content":42}})", reply_reading::content_not_text, ""},
      {R"({"data":{"content":["a"]}})", reply_reading::content_not_text, ""},
      {R"({"data":{"content":{"text":"a"}}})", reply_reading::content_not_text, ""},
      {R"({"data":{"content":"a","content":false}})", reply_reading::content_not_text, ""},
  });
}

TEST(ChapterReply, JsonWithoutDataContentIsAFailedAttempt) {
  expect_readings({
      {R"({})", reply_reading::no_content, ""},
      {R"({"data":null})", reply_reading::no_content, ""},
      {R"({"data":{}})", reply_reading::no_content, ""},
      {R"({"data":"content"})", reply_reading::no_content, ""},
      {R"({"data":[{"content":"a"}]})", reply_reading::no_content, ""},
      {R"({"Data":{"content":"a"}})", reply_reading::no_content, ""},
      {R"({"content":"a"})", reply_reading::no_content, ""},
      {R"([{"data":{"content":"a"}}])", reply_reading::no_content, ""},
      {R"("data")", reply_reading::no_content, ""},
      {"null", reply_reading::no_content, ""},
      {"17", reply_reading::no_content, ""},
      // Past simdjson's own limits but JSON all the same: read as JSON.
      {R"({"n":123456789012345678901234567890,"data":{}})", reply_reading::no_content, ""},
      {std::string(3000, '[') + std::string(3000, ']'), reply_reading::no_content, ""},
      // A byte order mark before the document is no part of it.
      {"\xEF\xBB\xBF{\"data\":{\"content\":\"bom\"}}", reply_reading::content, "bom"},
  });
}

TEST(ChapterReply, ABodyThatIsNoJsonDocumentIsToldApart) {
  expect_readings({
      {"", reply_reading::not_json, ""},
      {"   ", reply_reading::not_json, ""},
      {"<html><body>502 Bad Gateway</body></html>", reply_reading::not_json, ""},
      {R"({"data":{"content":"a"})", reply_reading::not_json, ""},
      {R"({"data":{"content":"a"}}})", reply_reading::not_json, ""},
      {R"({"data":{"content":"a"}} {})", reply_reading::not_json, ""},
      {R"({"data":{"content":"a"}},)", reply_reading::not_json, ""},
      {R"({"data":{"content":'a'}})", reply_reading::not_json, ""},
      {R"({data:{"content":"a"}})", reply_reading::not_json, ""},
      {R"({"data":{"content":"a",}})", reply_reading::not_json, ""},
      {"{\"data\":{\"content\":\"line\nbreak\"}}", reply_reading::not_json, ""},
      {R"({"data":{"content":"\x"}})", reply_reading::not_json, ""},
      {R"({"data":{"content":"\ud800"}})", reply_reading::not_json, ""},
      {"{\"data\":{\"content\":\"\xFF\"}}", reply_reading::not_json, ""},
      // Anything wrong anywhere makes the whole reply no JSON, data.content or not.
      {R"({"data":{"content":"a"},"x":[1,]})", reply_reading::not_json, ""},
      {R"({"data":{"content":"a"},"x":tru})", reply_reading::not_json, ""},
      {R"({"data":{"content":"a"},"x":01})", reply_reading::not_json, ""},
      {R"({"data":{"content":"a"},"x":NaN})", reply_reading::not_json, ""},
      {std::string(3000, '['), reply_reading::not_json, ""},
      // A number past a double's range, as the program has always refused it.
      {R"({"n":1e400,"data":{"content":"big"}})", reply_reading::not_json, ""},
  });
}

}  // namespace
}  // namespace qorel
