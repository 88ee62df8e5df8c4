// Version order: antisymmetric, and every version equals itself; a text that is no version is
// refused with `invalid_version`. Two versions, one per line.

#include "fuzz_check.h"
#include "shell/version_order.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace qorel;
  const std::string_view input = fuzz::as_text(data, size);
  const auto line_end = input.find('\n');
  const std::string_view first = input.substr(0, line_end);
  const std::string_view second =
      line_end == std::string_view::npos ? std::string_view{} : input.substr(line_end + 1);
  int forward = 0;
  int backward = 0;
  try {
    forward = compare_versions(first, second);
    backward = compare_versions(second, first);
  } catch (const invalid_version&) {
    return 0;  // a text that is no version is refused, never misread
  }
  FUZZ_CHECK((forward > 0) == (backward < 0) && (forward == 0) == (backward == 0));
  FUZZ_CHECK(compare_versions(first, first) == 0);
  return 0;
}
