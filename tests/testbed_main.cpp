// qorel_testbed: the program with every endpoint setting taken from a command-line option, for
// tests and the demo. Never installed. The arguments after the endpoint options are the
// program's own command line.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/command_line.h"
#include "site/endpoints.h"

namespace {

struct option {
  const char* name;
  std::string qorel::endpoints::*field;
};

constexpr option options[] = {
    {"--site-origin", &qorel::endpoints::site_origin},
    {"--content-api-origin", &qorel::endpoints::content_api_origin},
    {"--share-link-host", &qorel::endpoints::share_link_host},
    {"--release-api-url", &qorel::endpoints::release_api_url},
    {"--release-page-url", &qorel::endpoints::release_page_url},
    {"--doc-base-url", &qorel::endpoints::doc_base_url},
};

int usage() {
  std::fputs(
      "usage: qorel_testbed [--site-origin URL] [--content-api-origin URL]\n"
      "       [--share-link-host HOST] [--release-api-url URL]\n"
      "       [--release-page-url URL] [--doc-base-url URL] [COMMAND...]\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  qorel::endpoints& e = qorel::settings();
  e = {"http://localhost",
       "http://localhost",
       "share.localhost",
       "http://localhost/release",
       "http://localhost/release-page",
       "http://localhost/doc/"};
  int i = 1;
  for (; i < argc; ++i) {
    const option* match = nullptr;
    for (const option& o : options) {
      if (std::strcmp(argv[i], o.name) == 0) match = &o;
    }
    if (!match) break;
    if (i + 1 >= argc) return usage();
    e.*(match->field) = argv[++i];
  }
  return qorel::run_with_arguments(std::vector<std::string>(argv + i, argv + argc));
}
