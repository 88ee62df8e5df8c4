#pragma once
// `qorel list PATH...`: the saved books found there and whether an update can take each, without
// any request to the site and without writing anything.

#include <string>
#include <vector>

#include "platform/files.h"
#include "site/endpoints.h"

namespace qorel {

// Lists the text and EPUB books of `paths` (as `update` takes them; other files in a folder are
// passed over), their records read from `data_folder`: one JSON line per book on standard
// output, a table on standard error. Returns 0, or 1 when a path cannot be read.
int run_list(const std::vector<std::string>& paths, const fs::path& data_folder,
             const endpoints& site);

}  // namespace qorel
