#pragma once
// HTTP GET over one reused connection per host (a whole book travels over one connection).
// TLS certificates are always verified. A request waits on the interrupt too: Ctrl+C leaves it
// at once with `user_interrupt`.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/failure_cause.h"

namespace qorel {

// However steadily a server trickles its reply, a request with a time-out ends after this many
// time-outs in all: a chapter (5 seconds) after 50, a book page (20 seconds) after 200. That is
// generous for a slow connection and keeps a scheduled job from hanging.
inline constexpr int whole_request_waits = 10;

// Ends, from another thread, the request that waits with it in its options as its time-out
// would, at once: a loopback server that withholds a reply on purpose uses it, so that its
// client's time-out is an event rather than a limit that a busy machine could also exceed.
class http_expiry {
 public:
  void expire();
  unsigned count() const { return count_.load(); }

 private:
  std::atomic<unsigned> count_{0};
};

struct http_options {
  // Applied to connecting and to every wait for data, and, ten times over, to the whole request
  // (`whole_request_waits`); zero waits without limit.
  std::chrono::milliseconds timeout{0};
  // Sent as the User-Agent header; without a value the request carries none of the program's own.
  std::optional<std::string> user_agent;
  // True: no proxy, whatever the system or environment configures. False: the system's proxy.
  bool bypass_proxy = true;
  // Largest body accepted; a larger one fails with `http_error`.
  std::size_t max_body = 64u << 20;
  // A PEM file of certificate authorities that HTTPS trusts instead of the system's store (a
  // loopback site with an authority of its own); empty: the system's store.
  std::string authority_file;
  // Set: `expire` on it ends the request as a time-out.
  http_expiry* expiry = nullptr;
};

struct http_reply {
  long status = 0;
  std::string body;     // bytes as received
  std::string charset;  // as declared by Content-Type, lower case; empty when none
  // The body decoded by the declared charset (UTF-8 when none is declared).
  std::string text() const;
};

// What went wrong with a request that got no usable reply, so that callers can tell a site that
// is down from a network that is not there.
enum class http_failure {
  refused,       // nothing listens at the address (the site is down, or the port is wrong)
  name_lookup,   // the host name has no address (no network, or a mistyped address)
  empty_reply,   // the server closed the connection without a reply
  tls,           // the secure connection was refused (certificate, protocol)
  broken_reply,  // a reply that is no HTTP (a header line too long, a garbled status line)
  too_large,     // the body is larger than the request accepts
  other,
};

// The request took longer than the time-out to connect, waited longer for data, or took longer
// than `whole_request_waits` time-outs in all. what() is the reader's words; curl's, if any, in
// `words`.
struct http_timeout : std::runtime_error, library_words {
  explicit http_timeout(const std::string& cause, std::string library = {})
      : std::runtime_error(cause), library_words{std::move(library)} {}
};
// Any other transport failure. what() is the reader's words for `kind`; curl's in `words`.
struct http_error : std::runtime_error, library_words {
  explicit http_error(const std::string& cause, http_failure failure_kind = http_failure::other,
                      std::string library = {})
      : std::runtime_error(cause), library_words{std::move(library)}, kind(failure_kind) {}
  http_failure kind;
};

// Through the doorway `time_http()` (platform/time_http.h). Throws `http_timeout`, `http_error` or
// `user_interrupt`.
http_reply http_get(const std::string& url, const http_options& options);

}  // namespace qorel
