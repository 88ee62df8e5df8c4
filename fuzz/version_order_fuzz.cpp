// Version order: antisymmetric, and every version equals itself. Two versions, one per line.

#include "fuzz_check.h"
#include "shell/version_order.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace qorel;
  const std::string_view input = fuzz::as_text(data, size);
  const auto line_end = input.find('\n');
  const std::string_view first = input.substr(0, line_end);
  const std::string_view second =
      line_end == std::string_view::npos ? std::string_view{} : input.substr(line_end + 1);
  const int forward = compare_versions(first, second);
  const int backward = compare_versions(second, first);
  FUZZ_CHECK((forward > 0) == (backward < 0) && (forward == 0) == (backward == 0));
  FUZZ_CHECK(compare_versions(first, first) == 0);
  return 0;
}
