/*
 * Creates randomly named folders under the system's temporary folder and deletes them on
 * destruction, optionally making one the process's current folder meanwhile.
 */
#include "scratch_folder.h"

#include <random>

namespace qorel::testing {

scratch_folder::scratch_folder(std::string_view label) {
  static std::mt19937_64 random{std::random_device{}()};
  for (;;) {
    path_ = fs::temp_directory_path() /
            to_path("qorel-" + std::string(label) + "-" + std::to_string(random() % 1000000000000));
    // A folder left by another run is never reused.
    if (fs::create_directories(path_)) return;
  }
}

scratch_folder::~scratch_folder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

scratch_working_folder::scratch_working_folder(std::string_view label)
    : folder_(label), saved_(fs::current_path()) {
  fs::current_path(folder_.path());
}

scratch_working_folder::~scratch_working_folder() {
  std::error_code ignored;
  // Runs before folder_ is destroyed, so the process has normally left the scratch folder when it
  // is removed.
  fs::current_path(saved_, ignored);
}

}  // namespace qorel::testing
