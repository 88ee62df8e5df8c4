/*
 * Checks the UUID helpers in two ways: name-based UUIDs are compared with fixed expected strings,
 * and the identifier test runs over a table of accepted and refused spellings.
 */
#include "epub/book_uuid.h"

#include <gtest/gtest.h>

namespace qorel {
namespace {

// Values as Python's uuid.uuid5 gives them.
TEST(BookUuid, NameBasedUuidsMatchTheStandardOnes) {
  const uuid_bytes dns_name_space = {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1,
                                     0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
  EXPECT_EQ(name_based_uuid(dns_name_space, "python.org"), "886313e1-3b8a-5372-9b90-0c9aee199e5d");
  EXPECT_EQ(address_uuid_urn("https://www.qorel-novels.example/page/123"),
            "urn:uuid:19165f31-b6ae-5887-b700-4030e6228d21");
  // Two addresses that differ in their last digit alone must not share a URN.
  EXPECT_NE(address_uuid_urn("https://www.qorel-novels.example/page/124"),
            address_uuid_urn("https://www.qorel-novels.example/page/123"));
}

TEST(BookUuid, TellsUuidIdentifiersFromOthers) {
  struct identifier_case {
    const char* identifier;
    bool is_uuid;
  };
  // The refused rows each break one rule. The row with the moved hyphen still has 36 characters
  // after the prefix, so a check of length alone would accept it; another row has the right shape
  // but holds a "g", which is no hex digit.
  const identifier_case cases[] = {
      {"urn:uuid:19165f31-b6ae-5887-b700-4030e6228d21", true},
      {"URN:UUID:19165F31-B6AE-5887-B700-4030E6228D21", true},
      {"19165f31-b6ae-5887-b700-4030e6228d21", true},
      {"urn:qorel:book:123", false},
      {"urn:uuid:", false},
      {"urn:uuid:19165f31-b6ae-5887-b700-4030e6228d2", false},
      {"urn:uuid:19165f31b6ae-5887-b700-4030e6228d21-", false},
      {"urn:uuid:19165g31-b6ae-5887-b700-4030e6228d21", false},
      {"isbn:9787020002207", false},
  };
  for (const identifier_case& c : cases)
    EXPECT_EQ(is_uuid_identifier(c.identifier), c.is_uuid) << c.identifier;
}

}  // namespace
}  // namespace qorel
