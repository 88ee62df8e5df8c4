#pragma once
// The system's proxy for the requests that use it (keyword search, cover, illustrations):
// HTTP_PROXY / HTTPS_PROXY / NO_PROXY when any of them is set (lower-case names first), else on
// Windows the proxy the reader set in Windows (Internet Options, Settings → Proxy: the manual
// proxy and its bypass list; an automatic-configuration script is not read). Elsewhere no proxy.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qorel {

// Hosts that go without a proxy.
struct proxy_bypass_rule {
  enum class kind {
    everything,   // "*" in NO_PROXY
    domain,       // NO_PROXY's "example.com" or ".example.com": that host and those below it
    pattern,      // Windows' "*.example.com", "10.*": wildcards, letter case ignored
    plain_names,  // Windows' "<local>": host names without a dot
  };
  kind what = kind::domain;
  std::string text;
  bool operator==(const proxy_bypass_rule&) const = default;
};

struct proxy_settings {
  std::string http;   // proxy for http:// addresses; empty: none
  std::string https;  // proxy for https:// addresses; empty: none
  std::vector<proxy_bypass_rule> bypass;
  bool operator==(const proxy_settings&) const = default;
};

// The settings the environment gives, or nothing when none of the variables is set (empty
// values count as unset). `read` returns a variable's value or nothing.
std::optional<proxy_settings> proxies_from_environment(
    const std::function<std::optional<std::string>(const std::string&)>& read);

// Windows' manual proxy, as WinHTTP reports it: "host:port" for every scheme, or
// "http=host:port;https=host:port"; the bypass list is separated by ';' (or spaces, commas).
proxy_settings proxies_from_windows_setting(const std::string& proxy, const std::string& bypass);

// The proxy for `url` under `settings`; empty for a direct request.
std::string proxy_for(const std::string& url, const proxy_settings& settings);

// The system's settings now: the environment's, else (Windows) the reader's. Read at each call,
// so a change takes effect with the next request.
proxy_settings system_proxy_settings();

}  // namespace qorel
