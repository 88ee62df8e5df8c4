#pragma once
// Time as the program sees it: pauses (interruptible) and the local clock.

#include <string>

namespace qorel {

// Waits `seconds`, or throws `user_interrupt` at once when Ctrl+C arrives meanwhile.
// Through the doorway `time_http()` (platform/time_http.h), which tests swap to shorten pauses.
void pause(double seconds);

// Local date and time as "%Y-%m-%d %H:%M:%S".
std::string local_timestamp();

}  // namespace qorel
