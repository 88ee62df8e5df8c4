// `rename`: the name never holds a separator, NUL or control character, is never "", "." or
// "..", is valid UTF-8, and a second pass changes nothing.

#include "fuzz_check.h"
#include "site/text_helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace qorel;
  const std::string name = rename(fuzz::as_text(data, size));
  FUZZ_CHECK(!name.empty() && name != "." && name != "..");
  FUZZ_CHECK(name.find('/') == std::string::npos);
  FUZZ_CHECK(name.find('\0') == std::string::npos);
  for (char c : name) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  FUZZ_CHECK(fuzz::is_valid_utf8(name));
  FUZZ_CHECK(rename(name) == name);
  const std::string fitted = fit_file_name(name, ".txt");
  FUZZ_CHECK(fitted.size() <= max_file_name_bytes && fuzz::is_valid_utf8(fitted));
  return 0;
}
