// Book references: any typed line gives an outcome; a recognised id is digits only and its
// page address reads back the same id.

#include "fuzz_check.h"
#include "site/book_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace qorel;
  static const endpoints site{.site_origin = "https://www.novels.example",
                              .share_link_host = "share.reader.example"};
  const book_reference reference = parse_book_reference(fuzz::as_text(data, size), site);
  if (reference.outcome == reference_outcome::book_id) {
    FUZZ_CHECK(!reference.id.empty());
    for (char c : reference.id) FUZZ_CHECK(c >= '0' && c <= '9');
    FUZZ_CHECK(parse_book_reference(book_page_url(reference.id, site), site).id == reference.id);
  }
  chapter_id_from_href(fuzz::as_text(data, size));
  return 0;
}
