// SHA-256 and Base64 through the system's cryptography: the same answers on every platform.

#include "platform/digest.h"

#include <gtest/gtest.h>

#include <string>

namespace qorel {
namespace {

std::string sha256_of(std::string_view bytes) {
  sha256_hasher hasher;
  hasher.update(bytes);
  return hasher.finish_hex();
}

TEST(Sha256Hasher, MatchesThePublishedVectorsAndSha256sum) {
  const struct {
    std::string input;
    std::string digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      // UTF-8 Chinese, as the book files hold it (sha256sum of the same bytes).
      {"雾港来信", "749f00a5f6159f28a503dcd64b2c9af0331aba2c7f59b2ea57c7de35878e25a6"},
  };
  for (const auto& c : cases) EXPECT_EQ(sha256_of(c.input), c.digest) << c.input;
}

TEST(Sha256Hasher, DigestsPiecesAsTheWhole) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += static_cast<char>(i * 7);
  sha256_hasher hasher;
  for (std::size_t at = 0; at < text.size(); at += 4099)
    hasher.update(std::string_view(text).substr(at, 4099));
  hasher.update("");
  EXPECT_EQ(hasher.finish_hex(), sha256_of(text));
}

// The text update reads the digest of the book so far, and of it with one more chapter, while it
// goes on feeding the hasher.
TEST(Sha256Hasher, ReadsTheDigestSoFarWithoutEndingIt) {
  sha256_hasher hasher;
  hasher.update("雾港");
  EXPECT_EQ(hasher.hex_with(), sha256_of("雾港"));
  EXPECT_EQ(hasher.hex_with("来信"), sha256_of("雾港来信"));
  hasher.update("来");
  EXPECT_EQ(hasher.hex_with("信"), sha256_of("雾港来信"));
  EXPECT_EQ(hasher.finish_hex(), sha256_of("雾港来"));
}

TEST(DecodeBase64, DecodesEachPaddingAndRejectsMalformedText) {
  EXPECT_EQ(decode_base64(""), "");
  EXPECT_EQ(decode_base64("Zg=="), "f");
  EXPECT_EQ(decode_base64("Zm8="), "fo");
  EXPECT_EQ(decode_base64("Zm9v"), "foo");
  EXPECT_EQ(decode_base64("6Zu+5riv5p2l5L+h"), "雾港来信");
  EXPECT_EQ(decode_base64("AP8A/w=="), std::string("\0\xff\0\xff", 4));
  for (const char* bad : {"Zm9", "Zm9v!", "@@@@", "Z@9v"})
    EXPECT_THROW(decode_base64(bad), std::invalid_argument) << bad;
}

}  // namespace
}  // namespace qorel
