// The system's proxy on POSIX systems: the environment's only.

#include <cstdlib>

#include "platform/proxy.h"

namespace qorel {

proxy_settings system_proxy_settings() {
  return proxies_from_environment([](const std::string& name) -> std::optional<std::string> {
           const char* value = std::getenv(name.c_str());
           if (!value) return std::nullopt;
           return std::string(value);
         })
      .value_or(proxy_settings{});
}

}  // namespace qorel
