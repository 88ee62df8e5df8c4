// The encoders: any text in any accepted encoding is encoded without failing. The first line
// of the input picks the encoding, the rest is the text.

#include "encoding/encode.h"
#include "encoding/utf8.h"
#include "fuzz_check.h"
#include "platform/charset.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace qorel;
  const std::string_view input = fuzz::as_text(data, size);
  const auto line_end = input.find('\n');
  const std::string encoding(input.substr(0, std::min<std::size_t>(line_end, 40)));
  const std::string text = utf8::sanitize(
      line_end == std::string_view::npos ? std::string_view{} : input.substr(line_end + 1));
  if (!is_known_encoding(encoding)) return 0;
  encode_text(text, encoding);
  const std::string utf8 = encode_text(text, "utf-8");
  FUZZ_CHECK(fuzz::is_valid_utf8(utf8));
  return 0;
}
