/*
 * Computes SHA-1 through Windows' BCrypt: open the algorithm, create a hash, feed it, finish it.
 * After the open, failures only clear a flag, so both handles are released before the throw.
 */
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <algorithm>
#include <stdexcept>

#include "platform/sha1.h"

namespace qorel {
namespace {

// Success and informational NTSTATUS codes are non-negative; warnings and errors are negative.
bool succeeded(NTSTATUS status) { return status >= 0; }

}  // namespace

sha1_digest sha1(std::string_view bytes) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!succeeded(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA1_ALGORITHM, nullptr, 0)))
    throw std::runtime_error("SHA-1 failed (BCrypt: no algorithm)");
  sha1_digest digest{};
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool done = succeeded(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  // BCryptHashData takes a ULONG length: feed large inputs in pieces.
  std::string_view rest = bytes;
  // Empty input skips the loop and is still finished into a valid digest.
  while (done && !rest.empty()) {
    // At most 2^30 bytes each time, which fits a 32-bit ULONG.
    const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(rest.size(), 1u << 30));
    done = succeeded(
        BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(rest.data())), piece, 0));
    rest.remove_prefix(piece);
  }
  done = done &&
         succeeded(BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
  if (hash) BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!done) throw std::runtime_error("SHA-1 failed (BCrypt)");
  return digest;
}

}  // namespace qorel
