#pragma once
// The sockets of the test kit's own loopback servers, on POSIX and on Windows alike.

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace qorel::testing {

#ifdef _WIN32
using native_socket = SOCKET;
inline constexpr int stop_both = SD_BOTH;
#else
using native_socket = int;
inline constexpr int stop_both = SHUT_RDWR;
#endif

void close_socket(native_socket s);

// A socket bound to a loopback port the system picks, and that port (Windows' sockets are
// started first, once). Throws std::runtime_error naming `user`.
native_socket bound_socket(int& port, const char* user);

// The same, listening with room for `backlog` connections.
native_socket listening_socket(int& port, int backlog, const char* user);

}  // namespace qorel::testing
