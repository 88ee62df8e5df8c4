#pragma once
// The addresses the program talks to. `qorel` fills them from the values built in at configure
// time; `qorel_testbed` and the tests from their own options. Made once at start-up and handed
// down to whatever fetches or recognises an address.

#include <string>

namespace qorel {

struct endpoints {
  std::string site_origin;         // the novel site, e.g. "https://host"; holds no digits
  std::string content_api_origin;  // the chapter-content API
  std::string share_link_host;     // host of the reading app's share links
  std::string release_api_url;     // latest release (JSON)
  std::string release_page_url;    // page of the latest release
  std::string doc_base_url;        // folder of EULA.md, LICENSE.md, ...; ends with "/"
};

// The host (and port, when the origin names one) of `origin`: "https://a.b:8080" -> "a.b:8080".
std::string origin_host(const std::string& origin);

// True when an address the program fetches from is still one of the configure-time placeholders
// on the reserved domain ".example" (RFC 2606), which never answers: the build was made without
// real endpoints.
bool has_placeholder_endpoint(const endpoints& e);

}  // namespace qorel
