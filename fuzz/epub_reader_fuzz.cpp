// The EPUB reader: any file is opened and read item by item, or refused with `epub_error`;
// nothing is allocated beyond what the archive can hold, and the start of an item is the start
// of its bytes.

#include <optional>
#include <string>

#include "epub/epub_reader.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace qorel;
  const fs::path path = fuzz::scratch_file("book.epub", fuzz::as_text(data, size));
  try {
    epub_reader reader(path_string(path));
    for (const char* id : {"yaml", "intro", "nav", "cover"}) reader.item_by_id(id);
    reader.item_by_name("chapter_1_1.xhtml");
  } catch (const epub_error&) {
  }
  // A look at the start of a page (read past libzip where the reader can vouch for the bytes) is
  // the start of the page as libzip reads it whole.
  try {
    epub_reader reader(path_string(path));
    const std::optional<std::string> start = reader.item_start_by_name("chapter_1_1.xhtml", 1024);
    const std::optional<std::string> page = reader.item_by_name("chapter_1_1.xhtml");
    FUZZ_CHECK(start.has_value() == page.has_value());
    if (page) FUZZ_CHECK(*start == page->substr(0, 1024));
  } catch (const epub_error&) {
  }
  return 0;
}
