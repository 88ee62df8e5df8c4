#include "epub/image_convert.h"

#include <gtest/gtest.h>

#include <string>

#include "picture_codecs.h"
#include "sample_images.h"

namespace qorel {
namespace {

using namespace std::string_literals;
using testing::decode_test_picture;
using testing::encode_test_jpeg;
using testing::encode_test_png;
using testing::encode_test_webp;
using testing::gradient_picture;
using testing::test_picture;

// A GIF of one 1x1 picture: header, screen with a two-colour table, the picture and its data.
const std::string kGif =
    "GIF89a\x01\0\x01\0\x80\0\0\0\0\0\xFF\xFF\xFF"
    ",\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;"s;

// Pictures that every reader shows, and that fit, are stored as they came.
TEST(BookPicture, CorePicturesThatFitAreKeptByteForByte) {
  std::string jpeg_without_end = encode_test_jpeg(gradient_picture(64, 64, 3));
  jpeg_without_end.resize(jpeg_without_end.size() - 2);
  struct keep_case {
    const char* name;
    std::string bytes;
    const char* media_type;
  };
  const keep_case cases[] = {
      {"tiny JPEG", testing::sample_jpeg(), "image/jpeg"},
      {"JPEG", encode_test_jpeg(gradient_picture(300, 200, 3)), "image/jpeg"},
      {"progressive JPEG of the longest side allowed",
       encode_test_jpeg(gradient_picture(2048, 64, 3), true), "image/jpeg"},
      {"tiny PNG", testing::sample_png(), "image/png"},
      {"PNG with transparency", encode_test_png(gradient_picture(120, 90, 4)), "image/png"},
      {"GIF", kGif, "image/gif"},
      // Every row is there; only the end marker is missing.
      {"JPEG without its end marker", jpeg_without_end, "image/jpeg"},
  };
  for (const keep_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<book_picture> picture = book_picture_of(c.bytes);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->kind.media_type, c.media_type);
    EXPECT_TRUE(picture->bytes == c.bytes);
  }
}

// WebP becomes a core type: a photo (lossy, opaque) a JPEG, a lossless or transparent one a
// PNG, each the same picture at the same size.
TEST(BookPicture, WebPBecomesJpegOrPngOfTheSamePicture) {
  test_picture with_hole = gradient_picture(64, 48, 4);
  for (int y = 10; y < 20; ++y)
    for (int x = 10; x < 20; ++x) with_hole.at(x, y)[3] = 0;
  struct webp_case {
    const char* name;
    test_picture source;
    bool lossless;
    const char* media_type;
  };
  const webp_case cases[] = {
      {"lossy photo", gradient_picture(64, 48, 3), false, "image/jpeg"},
      {"lossless picture", gradient_picture(64, 48, 3), true, "image/png"},
      {"lossy with transparency", with_hole, false, "image/png"},
      {"lossless with transparency", with_hole, true, "image/png"},
  };
  for (const webp_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string webp = encode_test_webp(c.source, c.lossless);
    ASSERT_EQ(image_kind_of(webp)->media_type, "image/webp");
    const std::optional<book_picture> picture = book_picture_of(webp);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->kind.media_type, c.media_type);
    EXPECT_EQ(image_kind_of(picture->bytes)->media_type, c.media_type);
    const test_picture out = decode_test_picture(picture->bytes);
    ASSERT_EQ(out.width, 64);
    ASSERT_EQ(out.height, 48);
    const bool transparent = c.source.channels == 4;
    EXPECT_EQ(out.at(15, 15)[3], transparent ? 0 : 255);
    EXPECT_EQ(out.at(40, 40)[3], 255);
    // The colours survive (a lossy round trip moves them a little).
    EXPECT_NEAR(out.at(40, 40)[0], c.source.at(40, 40)[0], 12);
    EXPECT_NEAR(out.at(40, 40)[1], c.source.at(40, 40)[1], 12);
  }
}

// A picture longer than 2048 pixels is shrunk to 2048 on its long side, in its own type, with
// the aspect ratio kept.
TEST(BookPicture, LargePicturesShrinkTo2048OnTheLongSide) {
  struct large_case {
    const char* name;
    std::string bytes;
    const char* media_type;
    int width, height;
  };
  const large_case cases[] = {
      {"wide JPEG", encode_test_jpeg(gradient_picture(5000, 1250, 3)), "image/jpeg", 2048, 512},
      {"tall progressive JPEG", encode_test_jpeg(gradient_picture(900, 3000, 3), true),
       "image/jpeg", 614, 2048},
      {"PNG with transparency", encode_test_png(gradient_picture(2200, 2200, 4)), "image/png", 2048,
       2048},
      {"just too long PNG", encode_test_png(gradient_picture(2049, 101, 3)), "image/png", 2048,
       101},
      {"lossy WebP", encode_test_webp(gradient_picture(3000, 1500, 3), false), "image/jpeg", 2048,
       1024},
  };
  for (const large_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<book_picture> picture = book_picture_of(c.bytes);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->kind.media_type, c.media_type);
    const test_picture out = decode_test_picture(picture->bytes);
    EXPECT_EQ(out.width, c.width);
    EXPECT_EQ(out.height, c.height);
    // The gradient runs on: the scaled picture shows the same colours at the same places.
    const unsigned char* middle = out.at(out.width / 2, out.height / 2);
    EXPECT_NEAR(middle[0], 128, 6);
    EXPECT_NEAR(middle[1], 128, 6);
    EXPECT_NEAR(out.at(out.width - 1, 0)[0], 255, 8);
  }
}

// The filter averages what a new pixel covers: fine stripes become their mean grey instead of
// the black or white that picking one source pixel gives, and a transparent neighbour lends a
// shape's edge no colour.
TEST(BookPicture, ShrinkingAveragesTheAreaAndWeighsColoursByOpacity) {
  test_picture stripes{4096, 64, 4, {}};
  stripes.pixels.resize(static_cast<std::size_t>(4096) * 64 * 4);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 4096; ++x) {
      unsigned char* pixel = stripes.at(x, y);
      const bool white = x % 2 == 0;
      // Left half: black and white columns, opaque. Right half: opaque white columns between
      // transparent black ones.
      if (x < 2048) {
        pixel[0] = pixel[1] = pixel[2] = white ? 255 : 0;
        pixel[3] = 255;
      } else {
        pixel[0] = pixel[1] = pixel[2] = white ? 255 : 0;
        pixel[3] = white ? 255 : 0;
      }
    }
  }
  const std::optional<book_picture> picture = book_picture_of(encode_test_png(stripes));
  ASSERT_TRUE(picture.has_value());
  const test_picture out = decode_test_picture(picture->bytes);
  ASSERT_EQ(out.width, 2048);
  ASSERT_EQ(out.height, 32);
  for (int x : {0, 500, 1023}) {
    EXPECT_NEAR(out.at(x, 16)[0], 128, 1) << x;
    EXPECT_EQ(out.at(x, 16)[3], 255) << x;
  }
  for (int x : {1025, 1500, 2047}) {
    EXPECT_EQ(out.at(x, 16)[0], 255) << x;  // white, half covered
    EXPECT_NEAR(out.at(x, 16)[3], 128, 1) << x;
  }
}

// A scaled JPEG keeps its Exif (where the camera's orientation is written).
TEST(BookPicture, ScaledJpegKeepsItsExif) {
  const std::string exif = "Exif\0\0MM\0*\0\0\0\x08\0\0"s;
  const std::string jpeg = encode_test_jpeg(gradient_picture(3000, 100, 3), false, exif);
  const std::optional<book_picture> picture = book_picture_of(jpeg);
  ASSERT_TRUE(picture.has_value());
  EXPECT_LT(picture->bytes.size(), jpeg.size());
  EXPECT_NE(picture->bytes.find("\xFF\xE1"s + '\0' + static_cast<char>(exif.size() + 2) + exif),
            std::string::npos);
}

// Big-endian 32 bits, as PNG writes numbers.
std::string be32(unsigned long value) {
  return {static_cast<char>(value >> 24), static_cast<char>((value >> 16) & 0xFF),
          static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

// Pictures that do not decode whole are no pictures: a reader would show them part grey. Nor
// are those whose header claims more pixels than the bound: nothing is allocated for them.
TEST(BookPicture, CutOffDamagedAndOversizedPicturesAreNone) {
  const std::string jpeg = encode_test_jpeg(gradient_picture(400, 300, 3));
  const std::string progressive = encode_test_jpeg(gradient_picture(400, 300, 3), true);
  const std::string png = encode_test_png(gradient_picture(400, 300, 3));
  const std::string webp = encode_test_webp(gradient_picture(400, 300, 3), false);
  const std::string lossless = encode_test_webp(gradient_picture(400, 300, 4), true);
  const std::string big_jpeg = encode_test_jpeg(gradient_picture(3000, 2000, 3));
  std::string damaged_png = png;
  damaged_png[damaged_png.size() / 2] ^= 0x55;  // the data's checksum fails
  // JPEG: the frame header's height and width at 60000.
  std::string huge_jpeg = jpeg;
  const std::size_t frame = huge_jpeg.find("\xFF\xC0"s);
  ASSERT_NE(frame, std::string::npos);
  huge_jpeg.replace(frame + 5, 4, "\xEA\x60\xEA\x60"s);
  // PNG: a header of 60000 x 60000 with its checksum right, then the original data.
  std::string huge_png = png;
  huge_png.replace(16, 8, be32(60000) + be32(60000));
  {
    const std::string typed = huge_png.substr(12, 17);
    unsigned long crc = 0xFFFFFFFFUL;
    for (unsigned char byte : typed) {
      crc ^= byte;
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320UL & (0 - (crc & 1)));
    }
    huge_png.replace(29, 4, be32(crc ^ 0xFFFFFFFFUL));
  }
  struct bad_case {
    const char* name;
    std::string bytes;
  };
  const bad_case cases[] = {
      {"JPEG cut at two thirds", jpeg.substr(0, jpeg.size() * 2 / 3)},
      {"progressive JPEG cut off", progressive.substr(0, progressive.size() * 2 / 3)},
      {"large JPEG cut off", big_jpeg.substr(0, big_jpeg.size() / 2)},
      {"PNG cut off", png.substr(0, png.size() * 2 / 3)},
      {"PNG without its end", png.substr(0, png.size() - 12)},
      {"PNG with damaged data", damaged_png},
      {"WebP cut off", webp.substr(0, webp.size() * 2 / 3)},
      {"lossless WebP cut off", lossless.substr(0, lossless.size() * 2 / 3)},
      {"GIF cut off", kGif.substr(0, kGif.size() - 3)},
      {"GIF without picture", "GIF89a\x01\0\x01\0\0\0\0;"s},
      {"JPEG of 60000 x 60000", huge_jpeg},
      {"PNG of 60000 x 60000", huge_png},
      {"signature only", "\xFF\xD8\xFF"s},
      {"no picture", "<html>404</html>"},
  };
  for (const bad_case& c : cases) {
    EXPECT_FALSE(book_picture_of(c.bytes).has_value()) << c.name;
  }
}

}  // namespace
}  // namespace qorel
