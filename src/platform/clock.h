#pragma once
// Time as the program sees it: pauses (interruptible) and the local clock.

#include <string>

namespace qorel {

// Waits `seconds`, or throws `user_interrupt` at once when Ctrl+C arrives meanwhile.
// In-process tests shorten every pause with `set_pause_scale`.
void pause(double seconds);

// Factor applied to every pause; 1 in the program. Tests set 0 to skip the waits.
void set_pause_scale(double factor);
double pause_scale();

// Local date and time as "%Y-%m-%d %H:%M:%S".
std::string local_timestamp();

}  // namespace qorel
