// <windows.h> first: the CNG and Crypt32 headers build on its types.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
#include <wincrypt.h>
// clang-format on

#include <array>
#include <limits>

#include "platform/digest.h"
#include "platform/hex.h"

namespace qorel {
namespace {

// NTSTATUS is signed: warnings and errors have the top bit set and so are negative, while success
// and informational codes are not.
bool succeeded(NTSTATUS status) { return status >= 0; }

// BCryptHashData takes a 32-bit length.
void hash_bytes(BCRYPT_HASH_HANDLE hash, std::string_view bytes) {
  constexpr std::size_t most = std::numeric_limits<ULONG>::max();
  // Empty input skips the loop, so hex_with without an argument adds nothing. 5,000,000,000 bytes
  // go in as 4,294,967,295 and then 705,032,705.
  while (!bytes.empty()) {
    const std::size_t piece = bytes.size() < most ? bytes.size() : most;
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
    if (!succeeded(BCryptHashData(hash, data, static_cast<ULONG>(piece), 0)))
      throw digest_error("SHA-256 failed");
    bytes.remove_prefix(piece);
  }
}

// Ends the handle it is given: finish_hex passes the hasher's own, hex_with a duplicate.
std::string finish(BCRYPT_HASH_HANDLE hash) {
  std::array<unsigned char, 32> digest;
  if (!succeeded(BCryptFinishHash(hash, digest.data(), digest.size(), 0)))
    throw digest_error("SHA-256 failed");
  return hex_digits(digest.data(), digest.size());
}

}  // namespace

struct sha256_hasher::state {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;

  // Also runs when the hasher's constructor throws, since state_ is already built by then; the
  // null checks cover handles that were never opened. The hash goes before the provider it was
  // created from.
  ~state() {
    if (hash) BCryptDestroyHash(hash);
    if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

sha256_hasher::sha256_hasher() : state_(std::make_unique<state>()) {
  // The provider must open first, as the hash is created from it. The null object buffer with size
  // 0 leaves CNG to allocate the hash object's memory.
  if (!succeeded(
          BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
      !succeeded(BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0)))
    throw digest_error("SHA-256 unavailable");
}

sha256_hasher::~sha256_hasher() = default;

void sha256_hasher::update(std::string_view bytes) { hash_bytes(state_->hash, bytes); }

std::string sha256_hasher::hex_with(std::string_view more) const {
  BCRYPT_HASH_HANDLE copy = nullptr;
  if (!succeeded(BCryptDuplicateHash(state_->hash, &copy, nullptr, 0, 0)))
    throw digest_error("SHA-256 unavailable");
  // Destroys the duplicate even when hash_bytes or finish throws.
  const std::unique_ptr<void, decltype(&BCryptDestroyHash)> owner(copy, &BCryptDestroyHash);
  hash_bytes(copy, more);
  return finish(copy);
}

std::string sha256_hasher::finish_hex() { return finish(state_->hash); }

std::string decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) throw std::invalid_argument("Base64 text of a wrong length");
  // CryptStringToBinaryA takes a length of 0 to mean null-terminated text, which a string_view
  // need not be.
  if (text.empty()) return {};
  const auto length = static_cast<DWORD>(text.size());
  DWORD size = 0;
  // With a null buffer this call only reports the size needed; the second one decodes.
  if (!CryptStringToBinaryA(text.data(), length, CRYPT_STRING_BASE64, nullptr, &size, nullptr,
                            nullptr))
    throw std::invalid_argument("malformed Base64 text");
  std::string bytes(size, '\0');
  if (!CryptStringToBinaryA(text.data(), length, CRYPT_STRING_BASE64,
                            reinterpret_cast<BYTE*>(bytes.data()), &size, nullptr, nullptr))
    throw std::invalid_argument("malformed Base64 text");
  // The second call sets size to the bytes actually written.
  bytes.resize(size);
  return bytes;
}

}  // namespace qorel
