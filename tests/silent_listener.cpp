/*
 * Listens on a loopback port without ever accepting, so a client's connection completes while its
 * request stays unanswered, and takes the listening socket turning readable as the sign that a
 * client came.
 */
#include "silent_listener.h"

#ifndef _WIN32
#include <sys/select.h>
#endif

#include "loopback_socket.h"

namespace qorel::testing {

silent_listener::silent_listener() {
  socket_ = static_cast<std::uintptr_t>(listening_socket(port_, 4, "silent_listener"));
}

silent_listener::~silent_listener() { close_socket(static_cast<native_socket>(socket_)); }

void silent_listener::wait_for_client() const {
  const auto s = static_cast<native_socket>(socket_);
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  select(static_cast<int>(s) + 1, &readable, nullptr, nullptr, nullptr);
}

}  // namespace qorel::testing
