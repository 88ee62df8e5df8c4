// The reply decoder: whatever the declared charset and the bytes, the text is valid UTF-8.
// The first line of the input is the charset, the rest the body.

#include "encoding/utf8.h"
#include "fuzz_check.h"
#include "platform/charset.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace qorel;
  const std::string_view input = fuzz::as_text(data, size);
  const auto line_end = input.find('\n');
  const std::string_view charset = input.substr(0, std::min<std::size_t>(line_end, 40));
  const std::string_view body =
      line_end == std::string_view::npos ? std::string_view{} : input.substr(line_end + 1);
  FUZZ_CHECK(fuzz::is_valid_utf8(decode_to_utf8(body, charset)));
  FUZZ_CHECK(fuzz::is_valid_utf8(utf8::sanitize(input)));
  return 0;
}
