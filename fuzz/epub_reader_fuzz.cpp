// The EPUB reader: any file is opened and read item by item, or refused with `epub_error`;
// nothing is allocated beyond what the archive can hold.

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
  return 0;
}
