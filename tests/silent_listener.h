#pragma once
// A port on 127.0.0.1 that accepts connections (the system completes them) but never answers:
// for requests that must wait until something else ends them.

#include <cstdint>

namespace qorel::testing {

class silent_listener {
 public:
  silent_listener();
  ~silent_listener();
  silent_listener(const silent_listener&) = delete;
  silent_listener& operator=(const silent_listener&) = delete;

  int port() const { return port_; }
  // Blocks until a client has connected.
  void wait_for_client() const;

 private:
  std::uintptr_t socket_;  // a descriptor on POSIX, a SOCKET on Windows
  int port_ = 0;
};

}  // namespace qorel::testing
