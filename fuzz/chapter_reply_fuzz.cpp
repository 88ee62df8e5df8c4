// A chapter API reply as any body may be: the fast reader gives what a JSON object built from
// the same body gives (nlohmann's reading, the program's first): the same text of data.content,
// or the same kind of failure.

#include "fuzz_check.h"
#include "site/chapter_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view body = qorel::fuzz::as_text(data, size);
  const qorel::chapter_reply fast = qorel::read_chapter_reply(body);
  const qorel::chapter_reply expected = qorel::read_chapter_reply_as_object(body);
  FUZZ_CHECK(fast.reading == expected.reading);
  FUZZ_CHECK(fast.content == expected.content);
  return 0;
}
