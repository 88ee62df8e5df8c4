#pragma once
// Percent-encoding of bytes ("%XX", upper-case hexadecimal digits): search queries, hrefs inside
// EPUB books and the book path of an update record each keep their own set of bytes as they are.

#include <string>
#include <string_view>

namespace qorel {

// `bytes` with every byte for which `keeps` is false written as "%XX".
std::string percent_encode(std::string_view bytes, bool (*keeps)(unsigned char));

// `text` with every "%XX" (hexadecimal digits in either case) as its byte; a "%" that two
// hexadecimal digits do not follow stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace qorel
