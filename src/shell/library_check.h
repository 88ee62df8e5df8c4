#pragma once
// `qorel check PATH...`: whether the saved books have new chapters on the site, without
// downloading any: one request for each book's page and nothing written.

#include <string>
#include <vector>

#include "platform/files.h"
#include "site/endpoints.h"

namespace qorel {

// Checks the books of `paths` (as `update` takes them; files in a folder that are no books of
// this program are passed over), their records read from `data_folder`. Prints one JSON line per
// book on standard output and a line per book on standard error. Returns 0 when every book is
// current, `exit_behind` when at least one is behind and none failed, 1 when a check failed,
// 130 after Ctrl+C.
int run_check(const std::vector<std::string>& paths, const fs::path& data_folder,
              const endpoints& site);

}  // namespace qorel
