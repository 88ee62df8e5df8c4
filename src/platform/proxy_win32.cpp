// The system's proxy on Windows: the environment's when set, else the manual proxy the reader
// set in Windows, as WinHTTP reads it for the current user. An automatic-configuration script
// (or automatic detection) is not run: the requests then go without a proxy.

// clang-format off
#include <windows.h>
#include <winhttp.h>
// clang-format on

#include <cstdlib>

#include "platform/proxy.h"
#include "platform/win32_text.h"

namespace qorel {
namespace {

// Frees WinHTTP's strings (GlobalFree) when the scope ends.
struct ie_proxy_config {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG value{};
  ~ie_proxy_config() {
    if (value.lpszAutoConfigUrl) GlobalFree(value.lpszAutoConfigUrl);
    if (value.lpszProxy) GlobalFree(value.lpszProxy);
    if (value.lpszProxyBypass) GlobalFree(value.lpszProxyBypass);
  }
};

}  // namespace

proxy_settings system_proxy_settings() {
  std::optional<proxy_settings> from_environment =
      proxies_from_environment([](const std::string& name) -> std::optional<std::string> {
        const wchar_t* value = _wgetenv(widen(name).c_str());
        if (!value) return std::nullopt;
        return narrow(value);
      });
  if (from_environment) return *from_environment;
  ie_proxy_config config;
  if (!WinHttpGetIEProxyConfigForCurrentUser(&config.value) || !config.value.lpszProxy) return {};
  return proxies_from_windows_setting(
      narrow(config.value.lpszProxy),
      config.value.lpszProxyBypass ? narrow(config.value.lpszProxyBypass) : std::string());
}

}  // namespace qorel
