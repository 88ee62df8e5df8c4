#include "site/endpoints.h"

namespace qorel {

endpoints& settings() {
  static endpoints values;
  return values;
}

std::string origin_host(const std::string& origin) {
  std::string host = origin;
  if (auto scheme = host.find("://"); scheme != std::string::npos) host.erase(0, scheme + 3);
  if (auto slash = host.find('/'); slash != std::string::npos) host.erase(slash);
  return host;
}

}  // namespace qorel
