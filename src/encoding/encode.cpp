#include "encoding/encode.h"

#include "encoding/codec.h"

namespace qorel {

std::string encode_text(std::string_view utf8_text, std::string_view encoding_name) {
  const encoding_detail::codec* c = encoding_detail::find_codec(encoding_name);
  if (!c) throw unknown_encoding("unknown encoding: " + std::string(encoding_name));
  std::string out;
  encoding_detail::encode_append(*c, utf8_text, out);
  return out;
}

bool is_known_encoding(std::string_view encoding_name) {
  return encoding_detail::is_codec_name(encoding_name);
}

}  // namespace qorel
