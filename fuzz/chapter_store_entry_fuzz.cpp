// A chapter store entry as found on disk: any bytes give the content they were written for, or
// nothing. Content given back is valid UTF-8 and is exactly what the entry's header says, for the
// book and chapter asked for only; content stored reads back unchanged.

#include "fuzz_check.h"
#include "store/chapter_store.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace qorel;
  const std::string_view bytes = fuzz::as_text(data, size);
  const std::optional<std::string> content = entry_content(bytes, "7001", "8001");
  if (content) {
    FUZZ_CHECK(fuzz::is_valid_utf8(*content));
    FUZZ_CHECK(bytes.ends_with(*content));
    FUZZ_CHECK(!entry_content(bytes, "7002", "8001") && !entry_content(bytes, "7001", "8002"));
    FUZZ_CHECK(entry_content(entry_bytes("7001", "8001", *content), "7001", "8001") == content);
  }

  // Through the store, as a download finds it: the same answer, and a refused entry is gone.
  const fs::path store = fuzz::scratch_file("store-probe", "").parent_path() / "store";
  fs::create_directories(store / "7001");
  const fs::path entry = store / "7001" / entry_file_name("8001");
  files().write(entry, bytes, false);
  FUZZ_CHECK(chapter_store(store, "7001", 0).find("8001") == content);
  FUZZ_CHECK(fs::exists(entry) == content.has_value());

  // Any UTF-8 text stored is found again as it was.
  if (fuzz::is_valid_utf8(bytes)) {
    chapter_store kept(store, "7001", std::uintmax_t{1} << 30);
    kept.keep("8002", bytes);
    FUZZ_CHECK(kept.find("8002") == std::string(bytes));
  }
  return 0;
}
