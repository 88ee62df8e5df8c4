#pragma once
// A loopback server that answers every connection with the same bytes, whatever was asked, and
// closes it: for replies no HTTP server library would send (nothing at all, a header line longer
// than any client takes).

#include <cstdint>
#include <string>
#include <thread>

namespace qorel::testing {

class raw_reply_server {
 public:
  explicit raw_reply_server(std::string reply);
  ~raw_reply_server();
  raw_reply_server(const raw_reply_server&) = delete;
  raw_reply_server& operator=(const raw_reply_server&) = delete;

  int port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  void serve();

  std::string reply_;
  std::uintptr_t socket_;  // a descriptor on POSIX, a SOCKET on Windows
  int port_ = 0;
  std::thread thread_;
};

// A loopback port on which nothing listens: a connection to it is refused.
int closed_port();

}  // namespace qorel::testing
