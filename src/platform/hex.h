#pragma once
// Bytes as lowercase hex digits, as digests are written.

#include <cstddef>
#include <string>

namespace qorel {

inline std::string hex_digits(const unsigned char* bytes, std::size_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    hex += digits[bytes[i] >> 4];
    hex += digits[bytes[i] & 0x0f];
  }
  return hex;
}

}  // namespace qorel
