/*
 * Computes a SHA-1 digest in one pass through OpenSSL's EVP interface; the smart pointer frees the
 * context on every way out, including the throw.
 */
#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

#include "platform/sha1.h"

namespace qorel {

sha1_digest sha1(std::string_view bytes) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free);
  sha1_digest digest{};
  unsigned int length = 0;
  // Short-circuiting stops at the first failed step, so a null context is never used.
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha1(), nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size())
    throw std::runtime_error("SHA-1 failed (OpenSSL)");
  return digest;
}

}  // namespace qorel
