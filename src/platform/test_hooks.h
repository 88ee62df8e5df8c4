#pragma once
// Test hooks: the few settings of the program that only tests, benchmarks and the testbed change,
// gathered under `qorel::testing` so that program code never calls them. Each setter returns the
// value it replaced, so that `scoped_override` can put it back.

#include <string>
#include <string_view>
#include <utility>

#include "platform/console.h"

namespace qorel::testing {

// Factor applied to every pause; 1 in the program, 0 skips the waits.
double set_pause_scale(double factor);
// Factor applied to every HTTP time-out; 1 in the program, 0 waits without a limit.
double set_http_timeout_scale(double factor);
// Ends the request this process is waiting on now as its time-out would, at once: a fake site
// that withholds a reply calls it, so that a test of a time-out waits on that event rather than
// on a shortened limit that a busy machine could also exceed on a normal reply.
void expire_waiting_request();
// TEST ONLY: a PEM file of certificate authorities that HTTPS requests trust instead of the
// system's store, for a loopback site with the test's own authority; empty: the system's store.
std::string set_tls_authority_file(std::string file);
// Closes the connections kept open for later requests: for a server about to stop (the fake
// site), whose workers would otherwise wait out the keep-alive time for the next request.
void close_http_connections();
// The SGR sequence that starts a message of colour `c`, for tests that assert colours.
std::string_view sgr_start(colour c);

// Sets a hook (or installs a device) with `set` for the lifetime of the object, then restores
// the value it had before.
template <class T>
class scoped_override {
 public:
  using setter = T (*)(T);
  scoped_override(setter set, T value) : set_(set), saved_(set(std::move(value))) {}
  ~scoped_override() { set_(std::move(saved_)); }
  scoped_override(const scoped_override&) = delete;
  scoped_override& operator=(const scoped_override&) = delete;

 private:
  setter set_;
  T saved_;
};

}  // namespace qorel::testing
