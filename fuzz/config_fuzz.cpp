// config.json: any file is read as remembered folders or as a broken file, and remembering a
// folder over it always leaves a file that reads back that folder.

#include "fuzz_check.h"
#include "modes/path_config.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace qorel;
  const fs::path config = fuzz::scratch_file("config.json", fuzz::as_text(data, size));
  try {
    remembered_folder(config, "normal");
  } catch (const broken_config&) {
  }
  remember_folder(config, "batch", "/书/b");
  FUZZ_CHECK(remembered_folder(config, "batch") == std::optional<std::string>("/书/b"));
  return 0;
}
