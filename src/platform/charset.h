#pragma once
// Decoding bytes received from the network by the charset they declare.

#include <string>
#include <string_view>

namespace qorel {

// `bytes` in `charset` (any name the platform knows) as UTF-8. Empty or unknown charset: the
// bytes are taken as UTF-8 with invalid sequences replaced by U+FFFD.
std::string decode_to_utf8(std::string_view bytes, std::string_view charset);

// `text` with invalid UTF-8 sequences replaced by U+FFFD.
std::string sanitize_utf8(std::string_view text);

}  // namespace qorel
