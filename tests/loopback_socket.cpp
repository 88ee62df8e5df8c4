/*
 * Opens TCP sockets on the IPv4 loopback address for POSIX and Windows alike. A listening socket
 * is a bound one taken one step further, so both share the Winsock start-up, and a step that fails
 * closes the socket before throwing.
 */
#include "loopback_socket.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>
#endif

#include <stdexcept>
#include <string>

namespace qorel::testing {
namespace {

#ifdef _WIN32
using address_length = int;
#else
using address_length = socklen_t;
#endif

struct winsock_user {
#ifdef _WIN32
  winsock_user() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~winsock_user() { WSACleanup(); }
#endif
};

}  // namespace

void close_socket(native_socket s) {
#ifdef _WIN32
  closesocket(s);
#else
  close(s);
#endif
}

native_socket bound_socket(int& port, const char* user) {
  // Built at the first call and kept until the program exits, so Winsock outlives single sockets;
  // elsewhere the struct is empty.
  static winsock_user winsock;
  const native_socket s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address_length length = sizeof address;
  // The port is still zero here, which lets the system choose; getsockname then overwrites the
  // address with the port given.
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close_socket(s);
    throw std::runtime_error(std::string(user) + ": cannot bind on loopback");
  }
  port = ntohs(address.sin_port);
  return s;
}

native_socket listening_socket(int& port, int backlog, const char* user) {
  const native_socket s = bound_socket(port, user);
  if (listen(s, backlog) != 0) {
    close_socket(s);
    throw std::runtime_error(std::string(user) + ": cannot listen on loopback");
  }
  return s;
}

}  // namespace qorel::testing
