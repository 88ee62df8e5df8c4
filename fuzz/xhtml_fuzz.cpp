// The XHTML clean-up of chapter markup: the page built around it is well-formed XML and carries
// no script element and no event attribute.

#include <pugixml.hpp>

#include "epub/xhtml.h"
#include "fuzz_check.h"

namespace {

void check_inactive(const pugi::xml_node& node) {
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string name = child.name();
    FUZZ_CHECK(name != "script");
    for (const pugi::xml_attribute& attribute : child.attributes()) {
      const std::string attribute_name = attribute.name();
      FUZZ_CHECK(!(attribute_name.size() > 2 &&
                   (attribute_name[0] == 'o' || attribute_name[0] == 'O') &&
                   (attribute_name[1] == 'n' || attribute_name[1] == 'N')));
    }
    check_inactive(child);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace qorel;
  xhtml_page page;
  page.title = "t";
  page.body_markup = to_xhtml_fragment(fuzz::as_text(data, size));
  const std::string document = xhtml_document(page);
  pugi::xml_document parsed;
  FUZZ_CHECK(parsed.load_buffer(document.data(), document.size()));
  check_inactive(parsed);
  return 0;
}
