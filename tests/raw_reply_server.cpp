#include "raw_reply_server.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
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
constexpr int stop_both = SD_BOTH;
#else
using native_socket = int;
using address_length = socklen_t;
void close_socket(native_socket s) { close(s); }
constexpr int stop_both = SHUT_RDWR;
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

// A socket bound to a loopback port the system picks, and that port.
native_socket bound_socket(int& port) {
  const native_socket s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address_length length = sizeof address;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close_socket(s);
    throw std::runtime_error("raw_reply_server: cannot bind on loopback");
  }
  port = ntohs(address.sin_port);
  return s;
}

}  // namespace

raw_reply_server::raw_reply_server(std::string reply) : reply_(std::move(reply)) {
  static winsock_user winsock;
  const native_socket s = bound_socket(port_);
  socket_ = static_cast<std::uintptr_t>(s);
  if (listen(s, 8) != 0) {
    close_socket(s);
    throw std::runtime_error("raw_reply_server: cannot listen on loopback");
  }
  thread_ = std::thread([this] { serve(); });
}

raw_reply_server::~raw_reply_server() {
  const auto s = static_cast<native_socket>(socket_);
  shutdown(s, stop_both);  // wakes the accept on POSIX
  close_socket(s);         // and on Windows
  thread_.join();
}

void raw_reply_server::serve() {
  const auto listener = static_cast<native_socket>(socket_);
  for (;;) {
    const native_socket client = accept(listener, nullptr, nullptr);
#ifdef _WIN32
    if (client == INVALID_SOCKET) return;
#else
    if (client < 0) return;
#endif
    // The request's head, so that the client is done sending when the reply comes.
    std::string request;
    char piece[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const auto got = recv(client, piece, sizeof piece, 0);
      if (got <= 0) break;
      request.append(piece, static_cast<std::size_t>(got));
    }
    for (std::size_t sent = 0; sent < reply_.size();) {
      const auto wrote = send(client, reply_.data() + sent, static_cast<int>(reply_.size() - sent),
#ifdef MSG_NOSIGNAL
                              MSG_NOSIGNAL
#else
                              0
#endif
      );
      if (wrote <= 0) break;
      sent += static_cast<std::size_t>(wrote);
    }
    close_socket(client);
  }
}

int closed_port() {
  static winsock_user winsock;
  int port = 0;
  close_socket(bound_socket(port));
  return port;
}

}  // namespace qorel::testing
