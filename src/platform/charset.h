#pragma once
// Decoding bytes received from the network by the charset they declare, and text files the
// user wrote in the system's own encoding.

#include <stdexcept>
#include <string>
#include <string_view>

namespace qorel {

// `bytes` in `charset` (any name the platform knows) as UTF-8. Empty or unknown charset: the
// bytes are taken as UTF-8 with invalid sequences replaced by U+FFFD. The result is always
// valid UTF-8.
std::string decode_to_utf8(std::string_view bytes, std::string_view charset);

// A charset name as a reply declares it, reduced to the name itself: lower case, without
// quotes, blanks and anything after the first "/", "," or ";" (so "UTF-8//IGNORE", "UTF8//" and
// "UTF-8," all read "utf-8" or "utf8", and no converter option reaches the platform).
std::string charset_label(std::string_view declared);

// Bytes that are not text in the system's default encoding; what() says which encoding.
struct undecodable_text : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The bytes of a text file the user wrote, read in the system's default text encoding, as UTF-8:
// UTF-8 itself on POSIX systems (returned unchanged), the ANSI code page on Windows (Chinese
// Windows: GBK). Throws `undecodable_text` when the bytes are not valid in that encoding.
std::string system_text_to_utf8(std::string_view bytes);

}  // namespace qorel
