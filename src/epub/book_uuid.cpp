/*
 * Derives a UUID from a hash of a name space and a name, so equal inputs give equal identifiers,
 * and checks whether a given identifier has the UUID shape.
 */
#include "epub/book_uuid.h"

#include <algorithm>
#include <cctype>

#include "platform/sha1.h"

namespace qorel {

const uuid_bytes url_name_space = {0x6b, 0xa7, 0xb8, 0x11, 0x9d, 0xad, 0x11, 0xd1,
                                   0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};

std::string name_based_uuid(const uuid_bytes& name_space, std::string_view name) {
  // The name space bytes must come before the name, since the hash depends on their order.
  std::string input(name_space.begin(), name_space.end());
  input += name;
  sha1_digest digest = sha1(input);
  // Only the high four bits change: 0xAB becomes 0x5B.
  digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x50);  // version 5
  digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);  // RFC variant
  // Keeps the first 16 bytes of the 20-byte digest as 32 hex digits.
  std::string text = hex_digits(digest).substr(0, 32);
  // Inserting from right to left leaves the earlier offsets unshifted.
  for (std::size_t dash : {20, 16, 12, 8}) text.insert(dash, 1, '-');
  return text;
}

std::string address_uuid_urn(std::string_view address) {
  return "urn:uuid:" + name_based_uuid(url_name_space, address);
}

bool is_uuid_identifier(std::string_view identifier) {
  constexpr std::string_view prefix = "urn:uuid:";
  // The size test comes first so that the comparison can't read past a short identifier.
  if (identifier.size() > prefix.size() &&
      std::equal(prefix.begin(), prefix.end(), identifier.begin(),
                 [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
    identifier.remove_prefix(prefix.size());
  if (identifier.size() != 36) return false;
  for (std::size_t i = 0; i < identifier.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // Rejects both a missing dash and a misplaced one.
    if (dash != (identifier[i] == '-')) return false;
    if (!dash && !std::isxdigit(static_cast<unsigned char>(identifier[i]))) return false;
  }
  return true;
}

}  // namespace qorel
