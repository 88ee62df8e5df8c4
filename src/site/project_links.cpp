#include "site/project_links.h"

namespace qorel {

const project_links& built_in_project_links() {
  static constexpr project_links links{QOREL_SOURCE_REPOSITORY_URL, QOREL_MIRROR_REPOSITORY_URL,
                                       QOREL_CONTACT_MAIL, QOREL_USERSCRIPT_URL,
                                       QOREL_VIDEO_CHANNEL_URL};
  return links;
}

}  // namespace qorel
