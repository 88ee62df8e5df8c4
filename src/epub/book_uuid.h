#pragma once
// The book's unique identifier: a name-based UUID (RFC 9562, version 5) of its book page address,
// so that every download and update of one book carries the same identifier. Converters derive
// a reader's book identity from it (Calibre's Kindle identifier, for one).

#include <array>
#include <string>
#include <string_view>

namespace qorel {

using uuid_bytes = std::array<unsigned char, 16>;

// The name space of URLs (6ba7b811-9dad-11d1-80b4-00c04fd430c8).
extern const uuid_bytes url_name_space;

// The version-5 UUID of `name` in `name_space`, in the lower-case 8-4-4-4-12 form.
std::string name_based_uuid(const uuid_bytes& name_space, std::string_view name);

// "urn:uuid:" followed by the version-5 UUID of `address` in the URL name space.
std::string address_uuid_urn(std::string_view address);

// True for an identifier that is a UUID: "urn:uuid:" (any case) followed by the 8-4-4-4-12
// form, or that form alone.
bool is_uuid_identifier(std::string_view identifier);

}  // namespace qorel
