#include "site/endpoints.h"

namespace qorel {

std::string origin_host(const std::string& origin) {
  std::string host = origin;
  // The scheme goes first, because its own slashes would otherwise be taken for the start of the
  // path.
  if (auto scheme = host.find("://"); scheme != std::string::npos) host.erase(0, scheme + 3);
  if (auto slash = host.find('/'); slash != std::string::npos) host.erase(slash);
  return host;
}

bool has_placeholder_endpoint(const endpoints& e) {
  // The share-link host is only recognised in links the user types; nothing is fetched there.
  for (const std::string* address : {&e.site_origin, &e.content_api_origin, &e.release_api_url,
                                     &e.release_page_url, &e.doc_base_url}) {
    std::string host = origin_host(*address);
    if (auto port = host.rfind(':'); port != std::string::npos) host.erase(port);
    for (char& c : host) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // The dot keeps out names such as "myexample".
    if (host.ends_with(".example") || host == "example") return true;
  }
  return false;
}

}  // namespace qorel
