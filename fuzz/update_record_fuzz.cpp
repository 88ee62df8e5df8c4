// The update record: any file is read as a record or refused with `record_error`; a record read
// and written again reads back the same fields.

#include "formats/update_record.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace qorel;
  const fs::path path = fuzz::scratch_file("book.upd", fuzz::as_text(data, size));
  update_record record;
  try {
    record = read_update_record(path);
  } catch (const record_error&) {
    return 0;
  }
  FUZZ_CHECK(record.damaged == (record.last_chapter_id == "None"));
  if (record.url.find('\n') != std::string::npos || record.encoding.find('\n') != std::string::npos)
    return 0;
  const fs::path book = fuzz::scratch_file("book.txt", "text");
  write_update_record(path, record.url, record.last_chapter_id, record.encoding, book);
  const update_record again = read_update_record(path);
  FUZZ_CHECK(again.url == record.url && again.encoding == record.encoding);
  FUZZ_CHECK(again.save_sha256 == file_sha256(book));
  return 0;
}
