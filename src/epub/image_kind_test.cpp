/*
 * Runs short byte strings through the signature check and compares both the media type and the
 * extension, including truncated signatures and a RIFF file that is no image.
 */
#include "epub/image_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace qorel {
namespace {

using namespace std::string_literals;

TEST(ImageKind, ToldBySignatureNotByName) {
  struct kind_case {
    std::string bytes;
    std::string media_type;  // empty: no image
    std::string extension;
  };
  // The `s` suffix keeps embedded zero bytes; a plain literal would end at the first one.
  const kind_case cases[] = {
      {"\xFF\xD8\xFF\xE0\0\x10JFIF"s, "image/jpeg", ".jpg"},
      {"\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "image/png", ".png"},
      {"GIF87a\x01\0"s, "image/gif", ".gif"},
      {"GIF89a\x01\0"s, "image/gif", ".gif"},
      {"RIFF\x24\0\0\0WEBPVP8 "s, "image/webp", ".webp"},
      {"RIFF\x24\0\0\0WAVEfmt "s, "", ""},
      {"RIFF\0\0\0\0WEB"s, "", ""},
      {"<!DOCTYPE html><title>404</title>", "", ""},
      {"\xFF\xD8", "", ""},
      {"\x89PNG\r\n", "", ""},
      {"", "", ""},
  };
  for (const kind_case& c : cases) {
    std::optional<image_kind> kind = image_kind_of(c.bytes);
    // No kind is mapped to an empty string, matching the empty fields above.
    EXPECT_EQ(kind ? std::string(kind->media_type) : "", c.media_type) << c.bytes;
    EXPECT_EQ(kind ? std::string(kind->extension) : "", c.extension) << c.bytes;
  }
}

}  // namespace
}  // namespace qorel
