#pragma once
// Pictures made and read back with the image libraries themselves, for the tests of what a book
// stores: a test decodes the program's output independently of the program's own decoder.

#include <string>
#include <string_view>
#include <vector>

namespace qorel::testing {

// 8-bit pixels, rows top to bottom; `channels` 3 (RGB) or 4 (RGBA).
struct test_picture {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<unsigned char> pixels;

  unsigned char* at(int x, int y) {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * channels;
  }
  const unsigned char* at(int x, int y) const {
    return pixels.data() + (static_cast<std::size_t>(y) * width + x) * channels;
  }
};

// A smooth colour gradient, opaque.
test_picture gradient_picture(int width, int height, int channels);

std::string encode_test_jpeg(const test_picture& picture, bool progressive = false,
                             std::string_view exif = {});
std::string encode_test_png(const test_picture& picture);
std::string encode_test_webp(const test_picture& picture, bool lossless);

// The picture `bytes` hold (JPEG, PNG or WebP) as RGBA; width 0 when it does not decode.
test_picture decode_test_picture(std::string_view bytes);

}  // namespace qorel::testing
