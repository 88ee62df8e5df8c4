// The pending record a killed text update leaves beside its update record, settled by the next
// update. The input is the pending record, a NUL byte, and the book. Whatever the record says,
// settling it never grows or rewrites the book (at most it cuts a torn end off), and afterwards
// the pending record is gone.

#include <cstring>

#include "formats/update_journal.h"
#include "formats/update_record.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace qorel;
  const std::string_view input = fuzz::as_text(data, size);
  const std::size_t split = input.find('\0');
  const std::string_view pending = input.substr(0, split);
  const std::string_view book_bytes =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  const fs::path book = fuzz::scratch_file("book.txt", book_bytes);
  const fs::path record = fuzz::scratch_file("book.upd", "");
  fs::remove(record);
  const fs::path pending_path = pending_record_path(record);
  files().write(pending_path, pending, false);

  journal_recovery outcome = journal_recovery::none;
  try {
    outcome = recover_interrupted_update(book, record);
  } catch (const file_error&) {
    return 0;  // a record the update record's writer refuses is no crash
  } catch (const record_error&) {
    return 0;
  }
  FUZZ_CHECK(outcome != journal_recovery::none);
  FUZZ_CHECK(!fs::exists(pending_path));
  const std::string after = read_file(book);
  FUZZ_CHECK(after.size() <= book_bytes.size());
  FUZZ_CHECK(book_bytes.substr(0, after.size()) == after);
  if (outcome != journal_recovery::cut_back) FUZZ_CHECK(after == book_bytes);
  // The record names the settled state: it reads back, with the book's digest.
  if (outcome != journal_recovery::not_matched) {
    const update_record settled = read_update_record(record);
    FUZZ_CHECK(settled.save_sha256 == file_sha256(book));
  }
  return 0;
}
