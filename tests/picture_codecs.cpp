/*
 * Turns pixels into JPEG, PNG and WebP bytes and back by calling the image libraries directly.
 * Decoding picks a library by the leading bytes and yields four channels whatever the source had,
 * or an empty picture when the bytes are rejected. Encoding picks the library's pixel format from
 * the picture's channel count. Memory a library allocates is copied into a C++ container, then
 * released with the call that matches it.
 */
#include "picture_codecs.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
// clang-format on
#include <png.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>

namespace qorel::testing {
namespace {

// The manager must stay the first member: jpeg_fail gets a pointer to it and casts that back to
// the whole struct.
struct jpeg_failure {
  jpeg_error_mgr manager{};
  std::jmp_buf jump{};
};

// libjpeg expects error_exit not to return, so this jumps back to the setjmp in decode_jpeg.
void jpeg_fail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<jpeg_failure*>(info->err)->jump, 1);
}

test_picture decode_jpeg(std::string_view bytes) {
  test_picture picture;
  jpeg_decompress_struct info{};
  jpeg_failure failure;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = jpeg_fail;
  // Gives 0 when armed and 1 after a jump from jpeg_fail. It must come before the libjpeg calls
  // that can fail; info starts zeroed, so destroying it early is harmless.
  if (setjmp(failure.jump)) {
    jpeg_destroy_decompress(&info);
    return {};
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // Reading the header sets a default output format, so the choice of RGBA has to come after it
  // and before decompression starts.
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  picture.width = static_cast<int>(info.output_width);
  picture.height = static_cast<int>(info.output_height);
  picture.channels = 4;
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
  // Each read advances output_scanline, which is also the row to fill next.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = picture.at(0, static_cast<int>(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return picture;
}

test_picture decode_png(std::string_view bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
  // Set between the two read calls, this makes libpng convert to RGBA. PNG_IMAGE_SIZE depends on
  // it too: a 3 by 2 picture needs 24 bytes.
  image.format = PNG_FORMAT_RGBA;
  test_picture picture{static_cast<int>(image.width), static_cast<int>(image.height), 4, {}};
  picture.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) return {};
  return picture;
}

test_picture decode_webp(std::string_view bytes) {
  int width = 0;
  int height = 0;
  std::uint8_t* rgba = WebPDecodeRGBA(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                      bytes.size(), &width, &height);
  if (!rgba) return {};
  test_picture picture{width, height, 4, {}};
  picture.pixels.assign(rgba, rgba + static_cast<std::size_t>(width) * height * 4);
  WebPFree(rgba);
  return picture;
}

}  // namespace

test_picture gradient_picture(int width, int height, int channels) {
  test_picture picture{width, height, channels, {}};
  picture.pixels.resize(static_cast<std::size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* pixel = picture.at(x, y);
      // Integer division, with both ends exact: at width 5, x = 1 gives 63 and x = 4 gives 255.
      // The max keeps a side of one pixel from dividing by zero.
      pixel[0] = static_cast<unsigned char>(255 * x / std::max(1, width - 1));
      pixel[1] = static_cast<unsigned char>(255 * y / std::max(1, height - 1));
      pixel[2] = 128;
      if (channels == 4) pixel[3] = 255;
    }
  }
  return picture;
}

std::string encode_test_jpeg(const test_picture& picture, bool progressive, std::string_view exif) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0, libjpeg allocates the output with malloc, hence the std::free
  // below; both variables are final only after jpeg_finish_compress.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(picture.width);
  info.image_height = static_cast<JDIMENSION>(picture.height);
  info.input_components = picture.channels;
  info.in_color_space = picture.channels == 4 ? JCS_EXT_RGBA : JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; quality and progression then
  // adjust them.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 92, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  // A marker has to be written after compression starts and before the first row. APP1 is the
  // segment Exif uses, and the bytes go in exactly as passed.
  if (!exif.empty())
    jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.data()),
                      static_cast<unsigned int>(exif.size()));
  while (info.next_scanline < info.image_height) {
    auto* row = const_cast<unsigned char*>(picture.at(0, static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

std::string encode_test_png(const test_picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = picture.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With no memory to write to, this call only measures the size; the second one writes and sets
  // size to the bytes used.
  png_image_write_to_memory(&image, nullptr, &size, 0, picture.pixels.data(), 0, nullptr);
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.pixels.data(), 0, nullptr))
    return {};
  bytes.resize(size);
  return bytes;
}

std::string encode_test_webp(const test_picture& picture, bool lossless) {
  std::uint8_t* out = nullptr;
  // Bytes from one row to the next: 10 pixels of 3 channels make 30, with no padding.
  const int stride = picture.width * picture.channels;
  const bool alpha = picture.channels == 4;
  std::size_t size = 0;
  if (lossless)
    size = alpha ? WebPEncodeLosslessRGBA(picture.pixels.data(), picture.width, picture.height,
                                          stride, &out)
                 : WebPEncodeLosslessRGB(picture.pixels.data(), picture.width, picture.height,
                                         stride, &out);
  else
    size =
        alpha
            ? WebPEncodeRGBA(picture.pixels.data(), picture.width, picture.height, stride, 90, &out)
            : WebPEncodeRGB(picture.pixels.data(), picture.width, picture.height, stride, 90, &out);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  WebPFree(out);
  return bytes;
}

test_picture decode_test_picture(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xD8")) return decode_jpeg(bytes);
  if (bytes.starts_with("\x89PNG")) return decode_png(bytes);
  // RIFF is a general container, so libwebp has the last word on whether it holds a picture.
  if (bytes.starts_with("RIFF")) return decode_webp(bytes);
  return {};
}

}  // namespace qorel::testing
