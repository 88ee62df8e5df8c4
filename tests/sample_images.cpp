#include "sample_images.h"

#include <zlib.h>

#include <string>

namespace qorel::testing {

// Both Huffman tables hold one symbol (DC difference 0, end of block) with the one-bit code "0",
// so every block is two zero bits: the scan is all zero bytes, padded with ones.
std::string sample_jpeg(int blocks) {
  const auto u16 = [](int value) {
    return std::string{static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
  };
  const auto segment = [&](unsigned char marker, const std::string& body) {
    return std::string{'\xFF', static_cast<char>(marker)} + u16(static_cast<int>(body.size()) + 2) +
           body;
  };
  const int side = blocks * 8;
  std::string jpeg = "\xFF\xD8";
  jpeg +=
      segment(0xE0, std::string("JFIF\0\x01\x01\0", 8) + u16(1) + u16(1) + std::string(2, '\0'));
  jpeg += segment(0xDB, std::string(1, '\0') + std::string(64, '\x01'));
  jpeg += segment(
      0xC0, std::string(1, '\x08') + u16(side) + u16(side) + "\x01\x01\x11" + std::string(1, '\0'));
  // Table class/id, then 16 counts of codes per length (one code of length 1), then the symbol.
  const std::string one_symbol =
      std::string(1, '\x01') + std::string(15, '\0') + std::string(1, '\0');
  jpeg += segment(0xC4, std::string(1, '\x00') + one_symbol);
  jpeg += segment(0xC4, std::string(1, '\x10') + one_symbol);
  jpeg += segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));
  const int bits = blocks * blocks * 2;
  jpeg += std::string(static_cast<std::size_t>(bits / 8), '\0');
  if (bits % 8 != 0) jpeg += static_cast<char>(0xFF >> (bits % 8));
  jpeg += "\xFF\xD9";
  return jpeg;
}

std::string sample_png() {
  const auto u32 = [](unsigned long value) {
    return std::string{static_cast<char>(value >> 24), static_cast<char>((value >> 16) & 0xFF),
                       static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
  };
  const auto chunk = [&](const std::string& type, const std::string& data) {
    std::string typed = type + data;
    unsigned long crc =
        crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    return u32(data.size()) + typed + u32(crc);
  };
  // One row: filter byte 0, then one grey pixel.
  const std::string row("\0\x80", 2);
  uLongf packed_size = compressBound(static_cast<uLong>(row.size()));
  std::string packed(packed_size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
           reinterpret_cast<const Bytef*>(row.data()), static_cast<uLong>(row.size()));
  packed.resize(packed_size);
  // Width 1, height 1, 8-bit greyscale, deflate, no filter method, no interlace.
  std::string header = u32(1) + u32(1) + std::string("\x08\0\0\0\0", 5);
  return std::string("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) +
         chunk("IEND", "");
}

}  // namespace qorel::testing
