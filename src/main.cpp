// qorel: the program, with the endpoint settings built in at configure time.

#include "shell/main_loop.h"
#include "site/endpoints.h"

int main() {
  qorel::settings() = {QOREL_SITE_ORIGIN,     QOREL_CONTENT_API_ORIGIN, QOREL_SHARE_LINK_HOST,
                       QOREL_RELEASE_API_URL, QOREL_RELEASE_PAGE_URL,   QOREL_DOC_BASE_URL};
  return qorel::run_program();
}
