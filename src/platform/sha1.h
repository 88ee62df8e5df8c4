#pragma once
// SHA-1, for names derived from content or addresses (the book's name-based UUID, file names of
// illustrations). Not for anything that must resist a forger.

#include <array>
#include <string>
#include <string_view>

#include "platform/hex.h"

namespace qorel {

using sha1_digest = std::array<unsigned char, 20>;

// The digest of `bytes`. Throws std::runtime_error when the system's crypto library fails.
sha1_digest sha1(std::string_view bytes);

// The digest as 40 lower-case hexadecimal digits.
inline std::string hex_digits(const sha1_digest& digest) {
  return hex_digits(digest.data(), digest.size());
}

}  // namespace qorel
