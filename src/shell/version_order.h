#pragma once
// The order of release versions: "v2.10.0", "2.10", "2.11.0b1", "1!2.0.post1.dev3+local.7", ...
// Letters in any case, blanks around the text ignored.

#include <stdexcept>
#include <string_view>

namespace qorel {

// A text that is not a version.
struct invalid_version : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// -1 when `version1` is older than `version2`, 1 when newer, 0 when equal.
// Throws `invalid_version` when either text is not a version.
int compare_versions(std::string_view version1, std::string_view version2);

}  // namespace qorel
