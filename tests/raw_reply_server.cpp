/*
 * Serves one fixed reply from a background thread, one connection after another: it reads the
 * request's head, sends the bytes and closes. The thread runs from construction until the
 * destructor closes the listening socket, which makes accept fail.
 */
#include "raw_reply_server.h"

#ifndef _WIN32
#include <sys/socket.h>
#endif

#include "loopback_socket.h"

namespace qorel::testing {

raw_reply_server::raw_reply_server(std::string reply) : reply_(std::move(reply)) {
  socket_ = static_cast<std::uintptr_t>(listening_socket(port_, 8, "raw_reply_server"));
  // Started last, because serve() reads the socket and the reply at once.
  thread_ = std::thread([this] { serve(); });
}

raw_reply_server::~raw_reply_server() {
  const auto s = static_cast<native_socket>(socket_);
  shutdown(s, stop_both);  // wakes the accept on POSIX
  close_socket(s);         // and on Windows
  // The join must follow the close, or it would wait on a blocked accept.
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
    // send may take only part of a long reply, so the rest is offered again; an empty reply skips
    // the loop and the client sees only the close.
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
  int port = 0;
  close_socket(bound_socket(port, "closed_port"));
  return port;
}

}  // namespace qorel::testing
