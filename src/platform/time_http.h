#pragma once
// The program's doorway to time and the network: every pause (`pause`) and every HTTP request
// (`http_get`) goes through it. The methods are the real ones; a test or the testbed derives from
// it, changes what it needs (shorter pauses, a time-out, a record of each request's options) and
// forwards to the doorway it replaced, as leveldb's EnvWrapper does, putting itself in place with
// `time_http_doorway_scope`.

#include <string>

#include "platform/http.h"

namespace qorel {

class time_http_doorway {
 public:
  virtual ~time_http_doorway() = default;
  // The request as `http_get` describes it.
  virtual http_reply get(const std::string& url, const http_options& options);
  // The wait as `pause` describes it.
  virtual void pause(double seconds);
  // Hangs up the connections kept open for later requests: a server about to stop would
  // otherwise keep a worker waiting for the next request on each.
  virtual void close_connections();
};

// The doorway in use: the real one unless a `time_http_doorway_scope` is alive.
time_http_doorway& time_http();

// Puts `doorway` in place of the current one for the scope's lifetime; scopes end in the reverse
// order of their start.
class time_http_doorway_scope {
 public:
  explicit time_http_doorway_scope(time_http_doorway& doorway);
  ~time_http_doorway_scope();
  time_http_doorway_scope(const time_http_doorway_scope&) = delete;
  time_http_doorway_scope& operator=(const time_http_doorway_scope&) = delete;

  // The doorway that was in use before this scope.
  time_http_doorway& previous() const { return *previous_; }

 private:
  time_http_doorway* previous_;
};

}  // namespace qorel
