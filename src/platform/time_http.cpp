#include "platform/time_http.h"

#include <atomic>

#include "platform/clock.h"

namespace qorel {
namespace {

// Null: the real doorway. A plain pointer that needs no construction, so that a scope held by a
// static object (a benchmark's site) may end after other statics have gone.
std::atomic<time_http_doorway*> installed{nullptr};

time_http_doorway& real_doorway() {
  static time_http_doorway real;
  return real;
}

}  // namespace

time_http_doorway& time_http() {
  time_http_doorway* current = installed.load();
  return current ? *current : real_doorway();
}

time_http_doorway_scope::time_http_doorway_scope(time_http_doorway& doorway)
    : previous_(&time_http()) {
  installed.store(&doorway);
}

time_http_doorway_scope::~time_http_doorway_scope() { installed.store(previous_); }

http_reply http_get(const std::string& url, const http_options& options) {
  return time_http().get(url, options);
}

void pause(double seconds) { time_http().pause(seconds); }

}  // namespace qorel
