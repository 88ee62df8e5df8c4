// The order of release versions.

#include "shell/version_order.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace qorel {
namespace {

TEST(VersionOrder, OneReleaseInItsFullOrder) {
  // Each entry is older than the next one.
  const std::vector<std::string> chain = {
      "1.0.dev1", "1.0.a1.dev1", "1.0.a1", "1.0.a1.post1",   "1.0.b1",
      "1.0.rc1",  "1.0",         "1.0+1",  "1.0.post1.dev1", "1.0.post1",
  };
  for (std::size_t i = 0; i < chain.size(); ++i) {
    for (std::size_t j = 0; j < chain.size(); ++j) {
      const int expected = i < j ? -1 : (i > j ? 1 : 0);
      EXPECT_EQ(compare_versions(chain[i], chain[j]), expected) << chain[i] << " vs " << chain[j];
    }
  }
}

struct ordered_pair {
  const char* left;
  const char* right;
  int expected;
};

// Shown in test listings and ctest names as "2.9" < "2.10" instead of the bytes of the struct;
// blanks and control characters escaped, so that every case reads apart.
void PrintTo(const ordered_pair& p, std::ostream* out) {
  const char relation = p.expected < 0 ? '<' : (p.expected > 0 ? '>' : '=');
  *out << ::testing::PrintToString(std::string(p.left)) << ' ' << relation << ' '
       << ::testing::PrintToString(std::string(p.right));
}

class VersionPairs : public ::testing::TestWithParam<ordered_pair> {};

TEST_P(VersionPairs, CompareAsExpected) {
  const ordered_pair& p = GetParam();
  EXPECT_EQ(compare_versions(p.left, p.right), p.expected) << p.left << " vs " << p.right;
  EXPECT_EQ(compare_versions(p.right, p.left), -p.expected) << p.right << " vs " << p.left;
}

INSTANTIATE_TEST_SUITE_P(
    Table, VersionPairs,
    ::testing::Values(
        // What the release check meets.
        ordered_pair{"v2.10.0", "v2.10.1", -1}, ordered_pair{"v2.10.0", "v2.10.0", 0},
        ordered_pair{"v2.10.0", "2.10", 0}, ordered_pair{"v2.10.0", "V2.10.0", 0},
        ordered_pair{"v2.10.0", "v2.9.9", 1}, ordered_pair{"v2.10.0", "v2.10.0rc1", 1},
        ordered_pair{"v2.10.0", "v2.11.0b1", -1},
        // Numbers as numbers, not as text.
        ordered_pair{"2.9", "2.10", -1}, ordered_pair{"1.02", "1.2", 0},
        ordered_pair{"99999999999999999999999", "99999999999999999999998", 1},
        // Blanks around, letters in any case, spelling variants of the markers.
        ordered_pair{"  v1.0\t", "1.0", 0}, ordered_pair{"1.0ALPHA2", "1.0a2", 0},
        ordered_pair{"1.0-beta.3", "1.0b3", 0}, ordered_pair{"1.0c1", "1.0rc1", 0},
        ordered_pair{"1.0pre1", "1.0rc1", 0}, ordered_pair{"1.0preview1", "1.0rc1", 0},
        ordered_pair{"1.0a", "1.0a0", 0}, ordered_pair{"1.0-1", "1.0.post1", 0},
        ordered_pair{"1.0rev2", "1.0.post2", 0}, ordered_pair{"1.0r", "1.0post0", 0},
        ordered_pair{"1.0_dev_3", "1.0.dev3", 0}, ordered_pair{"1.0a.post1", "1.0a0.post1", 0},
        // Epochs outweigh releases.
        ordered_pair{"1!1.0", "2.0", 1}, ordered_pair{"0!3.0", "3.0", 0},
        // Local labels.
        ordered_pair{"1.0+abc", "1.0+abd", -1}, ordered_pair{"1.0+ABC", "1.0+abc", 0},
        ordered_pair{"1.0+a", "1.0+1", -1}, ordered_pair{"1.0+2", "1.0+10", -1},
        ordered_pair{"1.0+a", "1.0+a.1", -1}, ordered_pair{"1.0+a-1", "1.0+a.1", 0},
        ordered_pair{"1.0+01", "1.0+1", 0}));

TEST(VersionOrder, TextsThatAreNoVersionFail) {
  for (const char* text : {"release-2", "", "v", "1.", "1..0", "1.0+", "1.0+a..b", "1.0 beta",
                           "version 1", "1.0-", "1.0.dev1.dev2", "1.0a1b2", "٣.0"}) {
    EXPECT_THROW(compare_versions(text, "1.0"), invalid_version) << text;
    EXPECT_THROW(compare_versions("1.0", text), invalid_version) << text;
  }
}

}  // namespace
}  // namespace qorel
