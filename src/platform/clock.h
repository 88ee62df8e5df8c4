#pragma once
// Time as the program sees it: pauses (interruptible) and the local clock.

#include <chrono>
#include <optional>
#include <string>

namespace qorel {

// Waits `seconds`, never less, or throws `user_interrupt` at once when Ctrl+C arrives meanwhile.
// Through the doorway `time_http()` (platform/time_http.h), which tests swap to shorten pauses.
void pause(double seconds);

// The pauses before a run of requests (a book's chapters), each counted on the steady clock from
// the end of the request before it: what the program does between two requests (keeping,
// converting and printing a chapter) is part of the pause instead of adding to it, and the site
// still hears nothing for a whole pause after each reply.
struct request_pacing {
  std::optional<std::chrono::steady_clock::time_point> last_request_end;
};

// Waits what is left of `seconds` since `pacing`'s last request ended (all of it before the
// first request), through `pause`.
void pause_before_request(request_pacing& pacing, double seconds);

// A request of the run has ended: its reply arrived, or it failed.
void note_request_end(request_pacing& pacing);

// Local date and time as "%Y-%m-%d %H:%M:%S".
std::string local_timestamp();

}  // namespace qorel
