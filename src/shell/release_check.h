#pragma once
// The release check at start-up.

#include <string>

namespace qorel {

void check_update(const std::string& now_version);

}  // namespace qorel
