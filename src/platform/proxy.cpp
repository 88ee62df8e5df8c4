/*
 * Turns proxy settings written as text into one normalized form and decides from it which proxy,
 * if any, a URL uses. Two parsers, one for environment variables and one for Windows' manual
 * setting, fill the same settings with proxy addresses and bypass rules. The lookup then splits
 * the URL, picks the proxy by scheme and drops it if a rule matches the host. Comparisons are
 * plain byte comparisons, so both parsers store rule text in lower case and the URL's host is
 * lowered too. Nothing is kept between calls.
 */
#include "platform/proxy.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace qorel {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Returns a view into the caller's buffer, so the result must be copied before that buffer goes
// away.
std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

// The pieces of `text` between any of `separators`, trimmed, empty ones left out.
std::vector<std::string> pieces(std::string_view text, std::string_view separators) {
  std::vector<std::string> out;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find_first_of(separators), text.size());
    if (std::string_view piece = trim(text.substr(0, end)); !piece.empty()) out.emplace_back(piece);
    // The last piece has no separator after it, so the step past one is capped at what remains.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return out;
}

// The scheme and host of an address, both lower case; the host without brackets or port.
struct address_parts {
  std::string scheme;
  std::string host;
};

address_parts parts_of(std::string_view url) {
  address_parts parts;
  // Without "://" both parts stay empty, which proxy_for answers with a direct request.
  const std::size_t colon = url.find("://");
  if (colon == std::string_view::npos) return parts;
  parts.scheme = lower(url.substr(0, colon));
  std::string_view rest = url.substr(colon + 3);
  rest = rest.substr(0, std::min(rest.find_first_of("/?#"), rest.size()));
  // User information goes before the port is sought, since "user:pw@host" has a colon of its own.
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos)
    rest.remove_prefix(at + 1);
  if (rest.starts_with('[')) {
    // An IPv6 host holds colons, so the brackets delimit it: "[::1]:9000" gives "::1".
    rest = rest.substr(1, rest.find(']') - 1);
  } else if (const std::size_t port = rest.rfind(':'); port != std::string_view::npos) {
    rest = rest.substr(0, port);
  }
  parts.host = lower(rest);
  return parts;
}

// Windows' wildcards: '*' any run of characters, '?' one; the whole host must match.
bool wildcard_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool bypassed(const std::string& host, const proxy_bypass_rule& rule) {
  switch (rule.what) {
    case proxy_bypass_rule::kind::everything:
      return true;
    case proxy_bypass_rule::kind::domain:
      return host == rule.text || (host.size() > rule.text.size() && host.ends_with(rule.text) &&
                                   host[host.size() - rule.text.size() - 1] == '.');
    case proxy_bypass_rule::kind::pattern:
      return wildcard_match(rule.text, host);
    case proxy_bypass_rule::kind::plain_names:
      // "::1" has no dot either; the colon test keeps IPv6 addresses from counting as plain names.
      return host.find('.') == std::string::npos && host.find(':') == std::string::npos;
  }
  return false;
}

}  // namespace

std::optional<proxy_settings> proxies_from_environment(
    const std::function<std::optional<std::string>(const std::string&)>& read) {
  // Lower-case names first, as curl and Python read them.
  const auto variable = [&](const std::string& name) -> std::string {
    // A blank value doesn't end the search, so an empty http_proxy still lets HTTP_PROXY count.
    for (const std::string& spelling : {lower(name), name})
      if (std::optional<std::string> value = read(spelling); value && !trim(*value).empty())
        return std::string(trim(*value));
    return {};
  };
  proxy_settings settings{variable("HTTP_PROXY"), variable("HTTPS_PROXY"), {}};
  const std::string no_proxy = variable("NO_PROXY");
  if (settings.http.empty() && settings.https.empty() && no_proxy.empty()) return std::nullopt;
  for (std::string entry : pieces(no_proxy, ", ")) {
    if (entry == "*") {
      settings.bypass.push_back({proxy_bypass_rule::kind::everything, {}});
      continue;
    }
    // An entry of dots alone becomes empty here and is skipped below.
    entry.erase(0, entry.find_first_not_of('.'));
    if (!entry.empty()) settings.bypass.push_back({proxy_bypass_rule::kind::domain, lower(entry)});
  }
  return settings;
}

proxy_settings proxies_from_windows_setting(const std::string& proxy, const std::string& bypass) {
  proxy_settings settings;
  const auto with_scheme = [](const std::string& address) {
    return address.find("://") == std::string::npos ? "http://" + address : address;
  };
  for (const std::string& entry : pieces(proxy, "; ")) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos) {
      // One proxy for every scheme; a scheme of its own named elsewhere in the list wins.
      if (settings.http.empty()) settings.http = with_scheme(entry);
      if (settings.https.empty()) settings.https = with_scheme(entry);
      continue;
    }
    const std::string scheme = lower(trim(entry.substr(0, equals)));
    const std::string address(trim(entry.substr(equals + 1)));
    if (address.empty()) continue;
    // Assigns unconditionally, replacing what an entry without a scheme filled in earlier; schemes
    // other than http and https are ignored.
    if (scheme == "http") settings.http = with_scheme(address);
    if (scheme == "https") settings.https = with_scheme(address);
  }
  for (const std::string& entry : pieces(bypass, "; ,\t\r\n")) {
    if (lower(entry) == "<local>")
      settings.bypass.push_back({proxy_bypass_rule::kind::plain_names, {}});
    else
      settings.bypass.push_back({proxy_bypass_rule::kind::pattern, lower(entry)});
  }
  return settings;
}

std::string proxy_for(const std::string& url, const proxy_settings& settings) {
  const address_parts parts = parts_of(url);
  // Any scheme but https takes the http proxy.
  const std::string& proxy = parts.scheme == "https" ? settings.https : settings.http;
  if (proxy.empty() || parts.host.empty()) return {};
  for (const proxy_bypass_rule& rule : settings.bypass)
    if (bypassed(parts.host, rule)) return {};
  return proxy;
}

}  // namespace qorel
