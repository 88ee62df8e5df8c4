#include "epub/image_convert.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
#include <jerror.h>  // the codes of its warnings
// clang-format on
#include <png.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace qorel {
namespace {

// Decoded pixels, rows top to bottom without padding. `channels` is 1 (grey), 3 (RGB),
// 4 (RGBA, or CMYK when `cmyk`).
struct raster {
  int width = 0;
  int height = 0;
  int channels = 0;
  bool cmyk = false;
  std::vector<unsigned char> pixels;
};

bool has_alpha(const raster& image) { return image.channels == 4 && !image.cmyk; }

bool too_many_pixels(long long width, long long height) {
  return width <= 0 || height <= 0 || width * height > max_picture_pixels;
}

// The size that brings the long side down to `max_picture_side`, keeping the aspect ratio.
std::pair<int, int> fitted_size(int width, int height) {
  const double factor = static_cast<double>(max_picture_side) / std::max(width, height);
  const auto scaled = [factor](int side) {
    return std::max(1, static_cast<int>(std::lround(side * factor)));
  };
  return {std::min(width, scaled(width)), std::min(height, scaled(height))};
}

// What one output pixel takes from the source along one axis: source indices and the share
// of each (the part of the source pixel that the output pixel covers).
struct axis_share {
  int first = 0;
  std::vector<float> weights;
};

std::vector<axis_share> axis_shares(int source, int target) {
  std::vector<axis_share> shares(static_cast<std::size_t>(target));
  const double step = static_cast<double>(source) / target;
  for (int out = 0; out < target; ++out) {
    const double begin = out * step;
    const double end = std::min<double>(source, (out + 1) * step);
    axis_share& share = shares[static_cast<std::size_t>(out)];
    share.first = static_cast<int>(begin);
    for (int i = share.first; i < end; ++i) {
      const double covered = std::min<double>(end, i + 1) - std::max<double>(begin, i);
      share.weights.push_back(static_cast<float>(covered / step));
    }
  }
  return shares;
}

// Area averaging, which neither aliases nor rings when shrinking. Colours are weighted by
// opacity (premultiplied), so that transparent pixels lend no colour to the edge of a shape.
// Works row by row: besides the result it holds two rows of floats.
raster scaled_down(const raster& source, int width, int height) {
  const int channels = source.channels;
  const bool alpha = has_alpha(source);
  const std::vector<axis_share> columns = axis_shares(source.width, width);
  const std::vector<axis_share> rows = axis_shares(source.height, height);
  raster result{width, height, channels, source.cmyk, {}};
  result.pixels.resize(static_cast<std::size_t>(width) * height * channels);

  std::vector<float> row(static_cast<std::size_t>(width) * channels);
  std::vector<float> sum(row.size());
  const auto shrink_row = [&](int y) {
    const unsigned char* line =
        source.pixels.data() + static_cast<std::size_t>(y) * source.width * channels;
    for (int x = 0; x < width; ++x) {
      const axis_share& share = columns[static_cast<std::size_t>(x)];
      float values[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < share.weights.size(); ++k) {
        const unsigned char* pixel =
            line + static_cast<std::ptrdiff_t>(share.first + static_cast<int>(k)) * channels;
        const float opacity = alpha ? static_cast<float>(pixel[3]) / 255.0F : 1.0F;
        const float weight = share.weights[k];
        for (int c = 0; c < channels; ++c) {
          const bool colour = alpha && c < 3;
          values[c] += weight * static_cast<float>(pixel[c]) * (colour ? opacity : 1.0F);
        }
      }
      std::copy(values, values + channels, row.begin() + static_cast<std::ptrdiff_t>(x) * channels);
    }
  };
  for (int y = 0; y < height; ++y) {
    const axis_share& share = rows[static_cast<std::size_t>(y)];
    std::fill(sum.begin(), sum.end(), 0.0F);
    for (std::size_t k = 0; k < share.weights.size(); ++k) {
      shrink_row(share.first + static_cast<int>(k));
      for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += share.weights[k] * row[i];
    }
    unsigned char* out = result.pixels.data() + static_cast<std::size_t>(y) * width * channels;
    for (int x = 0; x < width; ++x) {
      const float* pixel = sum.data() + static_cast<std::ptrdiff_t>(x) * channels;
      const float opacity = alpha ? pixel[3] / 255.0F : 1.0F;
      for (int c = 0; c < channels; ++c) {
        float value = pixel[c];
        if (alpha && c < 3) value = opacity > 0 ? value / opacity : 0.0F;
        out[x * channels + c] =
            static_cast<unsigned char>(std::clamp(std::lround(value), 0L, 255L));
      }
    }
  }
  return result;
}

// --- JPEG (libjpeg-turbo) -------------------------------------------------------------------

// libjpeg reports errors through a callback that must not return; it jumps back to the call.
struct jpeg_failure {
  jpeg_error_mgr manager{};
  std::jmp_buf jump{};
  bool cut_off = false;
  bool rows_begun = false;  // the decoder hands out rows
};

void jpeg_fail(j_common_ptr info) {
  auto* failure = reinterpret_cast<jpeg_failure*>(info->err);
  std::longjmp(failure->jump, 1);
}

// Warnings that mean the picture does not decode whole: libjpeg fills what is missing with
// grey and carries on. Data that a row needs and does not find, or cannot read, is always such
// a loss. The end of the file is one only while the scans are read ahead (a progressive
// picture, whose later scans would sharpen it): the decoder also meets it when it reads
// ahead after the last row, where a missing end marker loses nothing.
void jpeg_warning(j_common_ptr info, int level) {
  if (level >= 0) return;  // trace messages
  auto* failure = reinterpret_cast<jpeg_failure*>(info->err);
  const int code = failure->manager.msg_code;
  if (code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE ||
      (code == JWRN_JPEG_EOF && !failure->rows_begun))
    failure->cut_off = true;
}

constexpr long kJpegMemoryLimit = 256L << 20;  // progressive pictures keep all coefficients

struct jpeg_marker {
  int code;
  std::string data;
};

// Decodes `bytes`; with `keep_pixels` false only checks that all of it decodes, at an eighth of
// the size. A picture larger than `max_picture_side` is decoded at the smallest power-of-two
// reduction that keeps it at least that large (libjpeg's own, from the coefficients).
bool decode_jpeg(std::string_view bytes, bool keep_pixels, raster& image,
                 std::vector<jpeg_marker>& markers, int& width, int& height) {
  jpeg_decompress_struct info{};
  jpeg_failure failure;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = jpeg_fail;
  failure.manager.emit_message = jpeg_warning;
  if (setjmp(failure.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  info.mem->max_memory_to_use = kJpegMemoryLimit;
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);  // Exif, with the orientation
  jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);  // ICC colour profile
  jpeg_read_header(&info, TRUE);
  // Copied now: finishing the decoding frees them.
  if (keep_pixels)
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next)
      markers.push_back({marker->marker, std::string(reinterpret_cast<const char*>(marker->data),
                                                     marker->data_length)});
  width = static_cast<int>(info.image_width);
  height = static_cast<int>(info.image_height);
  const int long_side = std::max(width, height);
  unsigned int denominator = 8;
  if (keep_pixels) {
    denominator = 1;
    while (denominator < 8 && long_side / static_cast<int>(denominator * 2) >= max_picture_side)
      denominator *= 2;
  }
  info.scale_num = 1;
  info.scale_denom = denominator;
  const bool four = info.num_components == 4;
  info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : (four ? JCS_CMYK : JCS_RGB);
  jpeg_calc_output_dimensions(&info);
  if (too_many_pixels(info.output_width, info.output_height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_start_decompress(&info);
  failure.rows_begun = true;
  const int channels = info.output_components;
  const std::size_t stride = static_cast<std::size_t>(info.output_width) * channels;
  if (keep_pixels) {
    image.width = static_cast<int>(info.output_width);
    image.height = static_cast<int>(info.output_height);
    image.channels = channels;
    image.cmyk = four;
    image.pixels.resize(stride * info.output_height);
  } else {
    image.pixels.resize(stride);
  }
  while (info.output_scanline < info.output_height && !failure.cut_off) {
    JSAMPROW row = image.pixels.data() + (keep_pixels ? stride * info.output_scanline : 0);
    jpeg_read_scanlines(&info, &row, 1);
  }
  if (!failure.cut_off) jpeg_finish_decompress(&info);
  const bool whole = !failure.cut_off;
  jpeg_destroy_decompress(&info);
  return whole;
}

constexpr int kJpegQuality = 90;

struct jpeg_output {
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_output() = default;
  ~jpeg_output() { std::free(buffer); }  // jpeg_mem_dest allocates with malloc
  jpeg_output(const jpeg_output&) = delete;
  jpeg_output& operator=(const jpeg_output&) = delete;
};

bool encode_jpeg_into(const raster& image, const std::vector<jpeg_marker>& markers,
                      jpeg_output& output) {
  jpeg_compress_struct info{};
  jpeg_failure failure;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = jpeg_fail;
  if (setjmp(failure.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &output.buffer, &output.size);
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = image.channels;
  info.in_color_space = image.channels == 1 ? JCS_GRAYSCALE : (image.cmyk ? JCS_CMYK : JCS_RGB);
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, kJpegQuality, TRUE);
  info.optimize_coding = TRUE;
  jpeg_start_compress(&info, TRUE);
  for (const jpeg_marker& marker : markers)
    jpeg_write_marker(&info, marker.code, reinterpret_cast<const JOCTET*>(marker.data.data()),
                      static_cast<unsigned int>(marker.data.size()));
  const std::size_t stride = static_cast<std::size_t>(image.width) * image.channels;
  while (info.next_scanline < info.image_height) {
    // libjpeg's row type is not const, but it only reads the rows it is given.
    auto* row = const_cast<unsigned char*>(image.pixels.data() + stride * info.next_scanline);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

std::optional<std::string> encode_jpeg(const raster& image,
                                       const std::vector<jpeg_marker>& markers = {}) {
  jpeg_output output;
  if (!encode_jpeg_into(image, markers, output)) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(output.buffer), output.size);
}

// --- PNG (libpng) ---------------------------------------------------------------------------

struct png_input {
  std::string_view bytes;
  std::size_t offset = 0;
};

void png_read_bytes(png_structp png, png_bytep out, png_size_t length) {
  auto* input = static_cast<png_input*>(png_get_io_ptr(png));
  if (input->bytes.size() - input->offset < length) png_error(png, "cut off");
  std::memcpy(out, input->bytes.data() + input->offset, length);
  input->offset += length;
}

void png_quiet(png_structp /*png*/, png_const_charp /*message*/) {}

// Errors end the decoding at its setjmp, without a line on the console.
[[noreturn]] void png_fail(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }

// Decodes `bytes` as 8-bit RGBA, through to the end of the file; with `keep_pixels` false only
// checks that it decodes whole, a row at a time.
bool decode_png(std::string_view bytes, bool keep_pixels, raster& image, int& width, int& height) {
  png_input input{bytes, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_set_read_fn(png, &input, png_read_bytes);
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_read_info(png, info);
  width = static_cast<int>(png_get_image_width(png, info));
  height = static_cast<int>(png_get_image_height(png, info));
  if (too_many_pixels(width, height)) png_error(png, "too large");
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  if (keep_pixels) {
    image.width = width;
    image.height = height;
    image.channels = 4;
    image.pixels.resize(stride * height);
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = &image.pixels[stride * y];
    png_read_image(png, rows.data());
  } else {
    // Every pass writes into the one row: only the decoding counts.
    image.pixels.resize(stride);
    for (int pass = 0; pass < passes; ++pass)
      for (int y = 0; y < height; ++y) png_read_row(png, image.pixels.data(), nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

void png_append(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))
      ->append(reinterpret_cast<const char*>(data), length);
}

void png_no_flush(png_structp /*png*/) {}

bool opaque(const raster& image) {
  for (std::size_t i = 3; i < image.pixels.size(); i += 4)
    if (image.pixels[i] != 0xFF) return false;
  return true;
}

// RGBA pixels as a PNG, RGB when every pixel is opaque.
std::optional<std::string> encode_png(const raster& image) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return std::nullopt;
  }
  png_set_write_fn(png, &out, png_append, png_no_flush);
  const bool rgb = opaque(image);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8,
               rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  if (rgb) png_set_filler(png, 0, PNG_FILLER_AFTER);  // drops the fourth byte of each pixel
  const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
  for (int y = 0; y < image.height; ++y) png_write_row(png, &image.pixels[stride * y]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// --- WebP (libwebp) -------------------------------------------------------------------------

struct webp_picture {
  raster image;
  bool lossless = false;
};

std::optional<webp_picture> decode_webp(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(data, bytes.size(), &features) != VP8_STATUS_OK) return std::nullopt;
  if (features.has_animation || too_many_pixels(features.width, features.height))
    return std::nullopt;
  webp_picture picture;
  picture.lossless = features.format == 2;
  raster& image = picture.image;
  image.width = features.width;
  image.height = features.height;
  image.channels = 4;
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  // Fails with VP8_STATUS_NOT_ENOUGH_DATA on a cut-off file instead of showing part of it.
  if (!WebPDecodeRGBAInto(data, bytes.size(), image.pixels.data(), image.pixels.size(),
                          image.width * 4))
    return std::nullopt;
  return picture;
}

// RGBA without transparency as RGB, for a JPEG.
raster without_alpha(raster image) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < image.pixels.size(); i += 4)
    for (std::size_t c = 0; c < 3; ++c) image.pixels[out++] = image.pixels[i + c];
  image.pixels.resize(out);
  image.channels = 3;
  return image;
}

// --- GIF ------------------------------------------------------------------------------------

// True when the blocks of a GIF run to its trailer with at least one picture: a cut-off GIF
// lacks its last blocks. The pixels themselves are not decoded.
bool whole_gif(std::string_view bytes) {
  const auto byte = [&bytes](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  const auto colour_table = [](unsigned char flags) {
    return (flags & 0x80) ? 3u * (2u << (flags & 7u)) : 0u;
  };
  std::size_t at = 13;
  if (bytes.size() < at) return false;
  at += colour_table(byte(10));
  // Sub-blocks: a length byte and that many bytes, ended by a length of 0.
  const auto skip_sub_blocks = [&]() {
    while (at < bytes.size()) {
      const unsigned char length = byte(at++);
      if (length == 0) return true;
      at += length;
    }
    return false;
  };
  bool picture = false;
  while (at < bytes.size()) {
    const unsigned char introducer = byte(at++);
    if (introducer == 0x3B) return picture;
    if (introducer == 0x21) {
      if (++at > bytes.size() || !skip_sub_blocks()) return false;
    } else if (introducer == 0x2C) {
      if (at + 9 > bytes.size()) return false;
      at += 9 + colour_table(byte(at + 8));
      if (++at > bytes.size() || !skip_sub_blocks()) return false;  // LZW code size, data
      picture = true;
    } else {
      return false;
    }
  }
  return false;
}

constexpr image_kind kJpeg{"image/jpeg", ".jpg"};
constexpr image_kind kPng{"image/png", ".png"};

bool fits(int width, int height) { return std::max(width, height) <= max_picture_side; }

std::optional<book_picture> jpeg_picture(std::string_view bytes) {
  raster image;
  std::vector<jpeg_marker> markers;
  int width = 0;
  int height = 0;
  if (!decode_jpeg(bytes, false, image, markers, width, height)) return std::nullopt;
  if (fits(width, height)) return book_picture{std::string(bytes), kJpeg};
  if (!decode_jpeg(bytes, true, image, markers, width, height)) return std::nullopt;
  const auto [new_width, new_height] = fitted_size(width, height);
  std::optional<std::string> out = encode_jpeg(scaled_down(image, new_width, new_height), markers);
  if (!out) return std::nullopt;
  return book_picture{std::move(*out), kJpeg};
}

std::optional<book_picture> png_picture(std::string_view bytes) {
  raster image;
  int width = 0;
  int height = 0;
  if (!decode_png(bytes, false, image, width, height)) return std::nullopt;
  if (fits(width, height)) return book_picture{std::string(bytes), kPng};
  if (!decode_png(bytes, true, image, width, height)) return std::nullopt;
  const auto [new_width, new_height] = fitted_size(width, height);
  std::optional<std::string> out = encode_png(scaled_down(image, new_width, new_height));
  if (!out) return std::nullopt;
  return book_picture{std::move(*out), kPng};
}

std::optional<book_picture> webp_as_core_picture(std::string_view bytes) {
  std::optional<webp_picture> picture = decode_webp(bytes);
  if (!picture) return std::nullopt;
  raster image = std::move(picture->image);
  if (!fits(image.width, image.height)) {
    const auto [width, height] = fitted_size(image.width, image.height);
    image = scaled_down(image, width, height);
  }
  const bool as_png = picture->lossless || !opaque(image);
  std::optional<std::string> out =
      as_png ? encode_png(image) : encode_jpeg(without_alpha(std::move(image)));
  if (!out) return std::nullopt;
  return book_picture{std::move(*out), as_png ? kPng : kJpeg};
}

}  // namespace

std::optional<book_picture> book_picture_of(std::string_view bytes) {
  const std::optional<image_kind> kind = image_kind_of(bytes);
  if (!kind) return std::nullopt;
  if (kind->media_type == "image/jpeg") return jpeg_picture(bytes);
  if (kind->media_type == "image/png") return png_picture(bytes);
  if (kind->media_type == "image/webp") return webp_as_core_picture(bytes);
  if (kind->media_type == "image/gif" && whole_gif(bytes))
    return book_picture{std::string(bytes), *kind};
  return std::nullopt;
}

}  // namespace qorel
