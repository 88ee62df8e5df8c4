// qorel: the program, with the endpoint settings built in at configure time. Without arguments
// the dialogue; with arguments the command line (see shell/command_line.h).

#include "platform/arguments.h"
#include "shell/command_line.h"
#include "shell/main_loop.h"
#include "site/endpoints.h"

int main(int argc, char** argv) {
  const qorel::endpoints site = {QOREL_SITE_ORIGIN,      QOREL_CONTENT_API_ORIGIN,
                                 QOREL_SHARE_LINK_HOST,  QOREL_RELEASE_API_URL,
                                 QOREL_RELEASE_PAGE_URL, QOREL_DOC_BASE_URL};
  const std::vector<std::string> arguments = qorel::program_arguments(argc, argv);
  return arguments.empty() ? qorel::run_program(site) : qorel::run_command_line(arguments, site);
}
