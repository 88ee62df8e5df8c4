// Certificates: a loopback HTTPS site is reached only when its certificate chains to a trusted
// authority and names the host asked for. The authority, the site certificates and a self-signed
// one are made here with the openssl command; the authority is trusted only through the
// test-only authority file. POSIX only (OpenSSL serves the site).

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <thread>

#include "platform/files.h"
#include "platform/http.h"
#include "scratch_folder.h"
#include "test_system.h"
#include "test_time_http.h"

namespace qorel {
namespace {

// One loopback HTTPS server with one certificate: every connection that completes the
// handshake gets "HTTP/1.1 200" and the body "ok"; a refused handshake is dropped.
class tls_server {
 public:
  tls_server(const fs::path& certificate, const fs::path& key)
      : context_(SSL_CTX_new(TLS_server_method())) {
    if (!context_ || SSL_CTX_use_certificate_chain_file(context_, certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context_, key.c_str(), SSL_FILETYPE_PEM) != 1)
      throw std::runtime_error("the test server's certificate did not load");
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("the test server could not listen");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~tls_server() {
    shutdown(listener_, SHUT_RDWR);  // wakes the accept
    thread_.join();
    close(listener_);
    SSL_CTX_free(context_);
  }
  int port() const { return port_; }

 private:
  void serve() {
    // A client that refuses the certificate closes its end while the handshake still writes:
    // that write must fail here, not end the test process with SIGPIPE.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    for (;;) {
      const int connection = accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      SSL* tls = SSL_new(context_);
      SSL_set_fd(tls, connection);
      if (SSL_accept(tls) == 1) {
        char request[4096];
        SSL_read(tls, request, sizeof request);  // one small GET
        const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        SSL_write(tls, reply.data(), static_cast<int>(reply.size()));
        SSL_shutdown(tls);
      }
      ERR_clear_error();
      SSL_free(tls);
      close(connection);
    }
  }

  SSL_CTX* context_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

class Certificates : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::scratch_folder{"tls"};
    const std::string d = path_string(folder_->path()) + "/";
    const std::string new_key =
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    const std::vector<std::string> commands = {
        // The test's own authority.
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj /CN=qorel-test-authority -addext basicConstraints=critical,CA:TRUE"
        " -addext keyUsage=critical,keyCertSign -keyout " +
            d + "ca.key -out " + d + "ca.pem",
        // Site certificates it signs: one for localhost, one for another host.
        "printf 'subjectAltName=DNS:localhost\\n' > " + d + "localhost.ext",
        "printf 'subjectAltName=DNS:other.test\\n' > " + d + "other.ext",
        new_key + "-subj /CN=localhost -keyout " + d + "site.key -out " + d + "site.csr",
        "openssl x509 -req -days 2 -in " + d + "site.csr -CA " + d + "ca.pem -CAkey " + d +
            "ca.key -CAcreateserial -extfile " + d + "localhost.ext -out " + d + "localhost.pem",
        "openssl x509 -req -days 2 -in " + d + "site.csr -CA " + d + "ca.pem -CAkey " + d +
            "ca.key -CAcreateserial -extfile " + d + "other.ext -out " + d + "other.pem",
        // A certificate for localhost that no authority signed.
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj /CN=localhost -addext subjectAltName=DNS:localhost -keyout " +
            d + "self.key -out " + d + "self.pem",
    };
    for (const std::string& command : commands) {
      const testing::command_result r = testing::run_command(command + " 2>&1");
      if (r.status != 0) made_ = "`" + command + "` failed: " + r.output;
    }
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override {
    if (!made_.empty()) GTEST_SKIP() << made_;
  }
  void TearDown() override { time_http().close_connections(); }

  static fs::path file(const std::string& name) { return folder_->path() / name; }

  static inline testing::scratch_folder* folder_ = nullptr;
  static inline std::string made_;
};

TEST_F(Certificates, OnlyACertificateOfATrustedAuthorityForTheHostIsAccepted) {
  struct row {
    const char* certificate;
    const char* key;
    bool trust_test_authority;
    bool accepted;
  };
  const std::vector<row> rows = {
      {"localhost.pem", "site.key", true, true},
      {"localhost.pem", "site.key", false, false},  // the system does not know the authority
      {"other.pem", "site.key", true, false},       // for another host
      {"self.pem", "self.key", true, false},        // signed by no authority
  };
  for (const row& r : rows) {
    tls_server site(file(r.certificate), file(r.key));
    const testing::test_time_http authority(
        {.authority_file = r.trust_test_authority ? path_string(file("ca.pem")) : ""});
    const std::string url = "https://localhost:" + std::to_string(site.port()) + "/";
    const std::string context =
        std::string(r.certificate) + (r.trust_test_authority ? " trusted" : "");
    http_options options;
    options.timeout = std::chrono::seconds(30);
    if (r.accepted) {
      EXPECT_EQ(http_get(url, options).body, "ok") << context;
    } else {
      EXPECT_THROW(http_get(url, options), http_error) << context;
    }
    time_http().close_connections();
  }
}

}  // namespace
}  // namespace qorel
