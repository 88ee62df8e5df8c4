// The book page reader: any page is read in both forms or refused with `missing_element`; the
// title it gives is safe as a file name.

#include "fuzz_check.h"
#include "site/book_page.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace qorel;
  for (book_form form : {book_form::text, book_form::epub}) {
    try {
      const book_page page = parse_book_page(fuzz::as_text(data, size), form);
      FUZZ_CHECK(page.title.find('/') == std::string::npos && page.title != "..");
    } catch (const missing_element&) {
    }
  }
  return 0;
}
