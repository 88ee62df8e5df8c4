#pragma once
// The debug download: the whole-book text download with a trace of every step.

#include "modes/download_request.h"

namespace qorel {

void qorel_d(const download_request& request, const program_folders& folders);

}  // namespace qorel
