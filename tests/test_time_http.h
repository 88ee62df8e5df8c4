#pragma once
// The tests' and the testbed's doorway to time and HTTP: the doorway in place before it, with the
// changes a test asks for, for as long as it lives. Header only, so that the testbed (which links
// no test kit) uses the same one.

#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include "platform/time_http.h"

namespace qorel::testing {

struct time_http_changes {
  double pause_scale = 1.0;    // applied to every pause; 0 skips the waits
  double timeout_scale = 1.0;  // applied to every request's time-out; 0 waits without a limit
  // Trusted by every request instead of the system's store when set (see `http_options`).
  std::string authority_file;
  // Sees, and may change, every request's address and options as the program made them, before
  // the changes above.
  std::function<void(const std::string& url, http_options& options)> on_request;
};

class test_time_http : public time_http_doorway {
 public:
  explicit test_time_http(time_http_changes changes)
      : changes_(std::move(changes)), scope_(*this) {}
  test_time_http(const test_time_http&) = delete;
  test_time_http& operator=(const test_time_http&) = delete;

  http_reply get(const std::string& url, const http_options& options) override {
    http_options changed = options;
    if (changes_.on_request) changes_.on_request(url, changed);
    changed.timeout = std::chrono::milliseconds(
        static_cast<long>(static_cast<double>(changed.timeout.count()) * changes_.timeout_scale));
    if (!changes_.authority_file.empty()) changed.authority_file = changes_.authority_file;
    return scope_.previous().get(url, changed);
  }
  void pause(double seconds) override { scope_.previous().pause(seconds * changes_.pause_scale); }
  void close_connections() override { scope_.previous().close_connections(); }

 private:
  time_http_changes changes_;
  time_http_doorway_scope scope_;
};

}  // namespace qorel::testing
