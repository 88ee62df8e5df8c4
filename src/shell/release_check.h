#pragma once
// The release check at start-up: is there a newer version, or a notice from the project?

#include <string>

#include "site/endpoints.h"

namespace qorel {

// Tells the user about the latest release (asked at `site.release_api_url`). Returns when the check
// is over; every failure is reported and the start-up goes on. May end the process
// (`program_exit{0}`) after opening the release page for an important update.
void check_update(const std::string& now_version, const endpoints& site);

// Opens the release page `site.release_page_url` in the browser and ends the process with
// status 0.
[[noreturn]] void open_url(const endpoints& site);

}  // namespace qorel
