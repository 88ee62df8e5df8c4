/*
 * Opens a loopback TCP socket that listens but is never accepted from, so a client's connection
 * succeeds and its request then gets no reply. The constructor keeps the socket and its port for
 * the other methods, `wait_for_client` watches the socket without taking the connection, and the
 * destructor closes it.
 */
#include "silent_listener.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <stdexcept>

namespace qorel::testing {
namespace {

#ifdef _WIN32
using native_socket = SOCKET;
using address_length = int;
void close_socket(native_socket s) { closesocket(s); }
#else
using native_socket = int;
using address_length = socklen_t;
void close_socket(native_socket s) { close(s); }
#endif

}  // namespace

silent_listener::silent_listener() {
#ifdef _WIN32
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
#endif
  const native_socket s = socket(AF_INET, SOCK_STREAM, 0);
  socket_ = static_cast<std::uintptr_t>(s);
  // Zeroed, so the port field is 0, which asks `bind` for a free port.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // On a port the system picks, read back below.
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(s, 4) != 0) {
    close_socket(s);
    throw std::runtime_error("silent_listener: cannot listen on loopback");
  }
  address_length length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
}

silent_listener::~silent_listener() {
  close_socket(static_cast<native_socket>(socket_));
#ifdef _WIN32
  WSACleanup();
#endif
}

void silent_listener::wait_for_client() const {
  const auto s = static_cast<native_socket>(socket_);
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  // A listening socket turns readable when a connection is pending. The last null means no time
  // limit; POSIX wants the highest descriptor plus one as the first argument.
  select(static_cast<int>(s) + 1, &readable, nullptr, nullptr, nullptr);
}

}  // namespace qorel::testing
