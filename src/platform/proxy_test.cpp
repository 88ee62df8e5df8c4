// The system's proxy: which requests go through it, read from the environment and (Windows) from
// the reader's own proxy setting; a loopback proxy counts what passes through it.

#include "platform/proxy.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <thread>

#include "platform/http.h"
#include "test_system.h"

namespace qorel {
namespace {

using rule = proxy_bypass_rule;
using kind = proxy_bypass_rule::kind;

TEST(Proxy, TheEnvironmentGivesTheProxiesLowerCaseNamesFirst) {
  using vars = std::map<std::string, std::string>;
  struct row {
    vars set;
    std::optional<proxy_settings> expected;
  };
  const std::vector<row> rows = {
      {{}, std::nullopt},
      {{{"HTTP_PROXY", ""}, {"no_proxy", " "}}, std::nullopt},
      {{{"HTTP_PROXY", "http://p:1"}}, proxy_settings{"http://p:1", "", {}}},
      {{{"HTTP_PROXY", "http://upper:1"}, {"http_proxy", "http://lower:2"}},
       proxy_settings{"http://lower:2", "", {}}},
      {{{"HTTPS_PROXY", "p:3"}, {"NO_PROXY", "*"}},
       proxy_settings{"", "p:3", {{kind::everything, ""}}}},
      // NO_PROXY alone is a setting too: nothing goes through Windows' proxy then.
      {{{"no_proxy", ".Example.com, localhost,,10.0.0.1"}},
       proxy_settings{"",
                      "",
                      {{kind::domain, "example.com"},
                       {kind::domain, "localhost"},
                       {kind::domain, "10.0.0.1"}}}},
  };
  for (const row& r : rows) {
    const auto read = [&](const std::string& name) -> std::optional<std::string> {
      auto it = r.set.find(name);
      if (it == r.set.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(proxies_from_environment(read), r.expected) << ::testing::PrintToString(r.set);
  }
}

TEST(Proxy, WindowsSettingsNameOneProxyOrOnePerScheme) {
  struct row {
    const char* proxy;
    const char* bypass;
    proxy_settings expected;
  };
  const std::vector<row> rows = {
      {"", "", {}},
      {"127.0.0.1:8080", "", {"http://127.0.0.1:8080", "http://127.0.0.1:8080", {}}},
      {"http=h:1;https=s:2;ftp=f:3", "", {"http://h:1", "http://s:2", {}}},
      {"https=s:2", "<local>", {"", "http://s:2", {{kind::plain_names, ""}}}},
      {"http=socks://h:1 any:9",
       "*.Intranet.example; 10.*\t<LOCAL>",
       {"socks://h:1",
        "http://any:9",
        {{kind::pattern, "*.intranet.example"}, {kind::pattern, "10.*"}, {kind::plain_names, ""}}}},
  };
  for (const row& r : rows)
    EXPECT_EQ(proxies_from_windows_setting(r.proxy, r.bypass), r.expected) << r.proxy;
}

TEST(Proxy, EachAddressGoesThroughItsSchemesProxyUnlessBypassed) {
  const proxy_settings settings{
      "http://hp:1",
      "http://sp:2",
      {{kind::domain, "example.com"}, {kind::pattern, "10.*"}, {kind::plain_names, ""}}};
  struct row {
    const char* url;
    const char* proxy;
  };
  const std::vector<row> rows = {
      {"http://books.test/page/1", "http://hp:1"},
      {"https://books.test:8443/page/1?x=y", "http://sp:2"},
      {"HTTPS://user@Books.Test/", "http://sp:2"},
      {"http://example.com/", ""},
      {"http://www.EXAMPLE.com:81/", ""},
      {"http://notexample.com/", "http://hp:1"},
      {"http://10.1.2.3/", ""},
      {"http://110.1.2.3/", "http://hp:1"},
      {"http://intranet/", ""},
      {"http://localhost:9000/", ""},
      {"http://[::1]:9000/", "http://hp:1"},
      {"not an address", ""},
  };
  for (const row& r : rows) EXPECT_EQ(proxy_for(r.url, settings), r.proxy) << r.url;
  EXPECT_EQ(proxy_for("http://a.test/", {"http://hp:1", "", {{kind::everything, ""}}}), "");
  EXPECT_EQ(proxy_for("https://a.test/", {"http://hp:1", "", {}}), "");
}

// A loopback server that answers every request, and a proxy in front of it that counts.
class loopback_server {
 public:
  explicit loopback_server(const std::string& answer) {
    server_.Get(".*", [this, answer](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.set_content(answer, "text/plain");
    });
    server_.set_keep_alive_timeout(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~loopback_server() {
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }
  std::string origin(const std::string& host = "127.0.0.1") const {
    return "http://" + host + ":" + std::to_string(port_);
  }
  std::atomic<int> requests{0};

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

class SystemProxy : public ::testing::Test {
 protected:
  // The body of the reply: "site" directly, "proxy" through the proxy.
  std::string through(const std::string& url, bool bypass_proxy) {
    http_options options;
    options.bypass_proxy = bypass_proxy;
    return http_get(url, options).body;
  }

  loopback_server site{"site"};
  loopback_server proxy{"proxy"};
  // No proxy variable of the machine's may decide these tests.
  testing::environment_override no_lower_http{"http_proxy", ""};
  testing::environment_override no_lower_https{"https_proxy", ""};
  testing::environment_override no_lower_no{"no_proxy", ""};
};

TEST_F(SystemProxy, TheEnvironmentsProxyCarriesOnlyTheRequestsThatUseIt) {
  testing::environment_override via{"HTTP_PROXY", proxy.origin()};
  testing::environment_override except{"NO_PROXY", "127.0.0.1"};
  // Through the proxy (which answers for any host: no name is looked up).
  EXPECT_EQ(through("http://books.test/cover/1.jpg", false), "proxy");
  EXPECT_EQ(proxy.requests.load(), 1);
  // The requests that bypass proxies, and the hosts NO_PROXY names, go directly.
  EXPECT_EQ(through(site.origin("localhost") + "/page/1", true), "site");
  EXPECT_EQ(through(site.origin() + "/cover/1.jpg", false), "site");
  EXPECT_EQ(proxy.requests.load(), 1);
  EXPECT_EQ(site.requests.load(), 2);
}

// Windows' own setting, as the reader makes it in Settings → Proxy, written to the registry
// with `reg add`. Only under Wine (scripts/wine-env says so), never on a reader's machine, and
// only in a run of its own (scripts/windows-test runs it after the shards): the setting is the
// whole prefix's, and a shard's request meanwhile would go to this test's proxy.
TEST_F(SystemProxy, WithoutTheEnvironmentWindowsOwnSettingIsUsed) {
  if (!testing::on_windows || !std::getenv("QOREL_WINE_TESTS") ||
      !std::getenv("QOREL_WINE_PREFIX_ALONE"))
    GTEST_SKIP() << "changes the user's proxy setting: only in Wine's own prefix, run alone";
  testing::environment_override no_http{"HTTP_PROXY", ""};
  testing::environment_override no_https{"HTTPS_PROXY", ""};
  testing::environment_override no_no{"NO_PROXY", ""};
  // The blob Windows keeps: a header (version 0x46, a counter, flags 3 = direct and manual
  // proxy), then the proxy, the bypass list and the script address, each after its length.
  const auto blob = [](const std::string& proxy_address, const std::string& bypass) {
    std::string hex;
    const auto word = [&](unsigned value) {
      char piece[9];
      std::snprintf(piece, sizeof piece, "%02x%02x%02x%02x", value & 0xff, (value >> 8) & 0xff,
                    (value >> 16) & 0xff, (value >> 24) & 0xff);
      hex += piece;
    };
    const auto text = [&](const std::string& s) {
      word(static_cast<unsigned>(s.size()));
      for (unsigned char c : s) {
        char piece[3];
        std::snprintf(piece, sizeof piece, "%02x", c);
        hex += piece;
      }
    };
    word(0x46);
    word(1);
    word(3);
    text(proxy_address);
    text(bypass);
    text("");
    hex += std::string(32, '0');
    return hex;
  };
  const std::string key =
      R"("HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections")";
  const std::string set = "reg add " + key + " /v DefaultConnectionSettings /t REG_BINARY /f /d " +
                          blob("127.0.0.1:" + std::to_string(proxy.port()), "<local>;127.0.0.*");
  ASSERT_EQ(testing::run_command(set).status, 0);
  struct restore {
    std::string command;
    ~restore() { testing::run_command(command); }
  } put_back{"reg delete " + key + " /v DefaultConnectionSettings /f"};

  EXPECT_EQ(through("http://books.test/cover/1.jpg", false), "proxy");
  EXPECT_EQ(proxy.requests.load(), 1);
  EXPECT_EQ(through(site.origin("localhost") + "/x", false), "site");  // <local>
  EXPECT_EQ(through(site.origin() + "/x", false), "site");             // 127.0.0.*
  EXPECT_EQ(proxy.requests.load(), 1);
}

}  // namespace
}  // namespace qorel
