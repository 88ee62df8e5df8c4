#pragma once
// The chapter content API's reply read: the one member of it the program uses, data.content.

#include <string>
#include <string_view>

namespace qorel {

// What a reply body says about the chapter.
enum class reply_reading {
  content,           // data.content is a text: the chapter document
  content_not_text,  // data.content is there but is no text
  no_content,        // JSON, but not an object whose data is an object with a member content
  not_json,          // the body is no JSON document
};

struct chapter_reply {
  reply_reading reading = reply_reading::not_json;
  std::string content;  // the chapter document when `reading` is `content`
};

// The reply body `body` (UTF-8) read as one JSON document. A member named twice counts with its
// last value, as in a JSON object built from the reply.
chapter_reply read_chapter_reply(std::string_view body);

// The same reading through a JSON object built from the whole body: the slow way, for the
// documents simdjson refuses although they are JSON (a nesting depth of its own, integers past
// 64 bits, a leading byte order mark, which the program has always read) and for bodies that are
// no JSON at all (a failed attempt, rare), so that no reply reads otherwise than it did.
chapter_reply read_chapter_reply_as_object(std::string_view body);

}  // namespace qorel
