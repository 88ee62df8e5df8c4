#pragma once
// SHA-256 and Base64 through the operating system's own cryptography: OpenSSL's libcrypto on
// POSIX systems, CNG (bcrypt) and Crypt32 on Windows, so the Windows program ships no TLS or
// crypto library of its own.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qorel {

// Thrown when the system's hash provider cannot be opened or fails mid-way.
struct digest_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An incremental SHA-256: feed the bytes in pieces. `hex_with` reads the digest of what was fed
// so far (and of that followed by more bytes) without ending it; `finish_hex` ends it.
class sha256_hasher {
 public:
  sha256_hasher();
  ~sha256_hasher();
  sha256_hasher(const sha256_hasher&) = delete;
  sha256_hasher& operator=(const sha256_hasher&) = delete;

  void update(std::string_view bytes);
  // 64 lowercase hex digits over everything fed, then `more`; the hasher goes on unchanged.
  std::string hex_with(std::string_view more = {}) const;
  // The digest as 64 lowercase hex digits. The hasher is spent afterwards.
  std::string finish_hex();

 private:
  struct state;
  std::unique_ptr<state> state_;
};

// Decodes standard-alphabet Base64 with padding; throws std::invalid_argument on malformed text.
std::string decode_base64(std::string_view text);

}  // namespace qorel
