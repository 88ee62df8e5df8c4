/*
 * Computes SHA-256 with an OpenSSL digest context and decodes Base64 with EVP_DecodeBlock. The
 * constructor prepares the context, update feeds it, and the digest is read either from a copy of
 * the context or by finalising the context itself. A failing digest call surfaces as digest_error,
 * malformed Base64 as std::invalid_argument.
 */
#include <openssl/evp.h>

#include <array>

#include "platform/digest.h"
#include "platform/hex.h"

namespace qorel {

struct sha256_hasher::state {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free};
};

sha256_hasher::sha256_hasher() : state_(std::make_unique<state>()) {
  if (!state_->context || EVP_DigestInit_ex(state_->context.get(), EVP_sha256(), nullptr) != 1)
    throw digest_error("SHA-256 unavailable");
}

// Defaulted here because unique_ptr can delete state only where its definition is complete.
sha256_hasher::~sha256_hasher() = default;

void sha256_hasher::update(std::string_view bytes) {
  if (EVP_DigestUpdate(state_->context.get(), bytes.data(), bytes.size()) != 1)
    throw digest_error("SHA-256 failed");
}

std::string sha256_hasher::hex_with(std::string_view more) const {
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> copy(EVP_MD_CTX_new(),
                                                                     &EVP_MD_CTX_free);
  // Finalising ends a context, so the extra bytes and the final step go to this copy, and the
  // original can still be fed.
  if (!copy || EVP_MD_CTX_copy_ex(copy.get(), state_->context.get()) != 1)
    throw digest_error("SHA-256 unavailable");
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
  unsigned int size = 0;
  if (EVP_DigestUpdate(copy.get(), more.data(), more.size()) != 1 ||
      EVP_DigestFinal_ex(copy.get(), digest.data(), &size) != 1)
    throw digest_error("SHA-256 failed");
  return hex_digits(digest.data(), size);
}

std::string sha256_hasher::finish_hex() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
  unsigned int size = 0;
  // Ends the hasher's own context, so neither update nor hex_with may follow.
  if (EVP_DigestFinal_ex(state_->context.get(), digest.data(), &size) != 1)
    throw digest_error("SHA-256 failed");
  return hex_digits(digest.data(), size);
}

std::string decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) throw std::invalid_argument("Base64 text of a wrong length");
  std::string bytes(text.size() / 4 * 3, '\0');
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int>(text.size()));
  if (length < 0) throw std::invalid_argument("malformed Base64 text");
  // EVP_DecodeBlock counts the padding as decoded zero bytes.
  std::size_t padding = 0;
  // "Zg==" decodes to 3 bytes, 'f' and two zeros; its two '=' cut the result to 1.
  for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it) ++padding;
  bytes.resize(static_cast<std::size_t>(length) - padding);
  return bytes;
}

}  // namespace qorel
