#pragma once
// The one scratch folder of the tests: a fresh folder under the system's temporary folder,
// removed with everything in it when the test ends. Names inside it are UTF-8 and go through
// `to_path`, so Chinese file names are the same on every platform.

#include <string>
#include <string_view>

#include "platform/files.h"

namespace qorel::testing {

class scratch_folder {
 public:
  explicit scratch_folder(std::string_view label = "test");
  ~scratch_folder();
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;

  const fs::path& path() const { return path_; }
  // The path of `name` (UTF-8) inside the folder.
  fs::path operator/(std::string_view name) const { return path_ / to_path(name); }
  // The same as a UTF-8 string, for the interfaces that take one.
  std::string file(std::string_view name) const { return path_string(*this / name); }

 private:
  fs::path path_;
};

// The current folder is a fresh scratch folder while this lives.
class scratch_working_folder {
 public:
  explicit scratch_working_folder(std::string_view label = "work");
  ~scratch_working_folder();
  scratch_working_folder(const scratch_working_folder&) = delete;
  scratch_working_folder& operator=(const scratch_working_folder&) = delete;

  const fs::path& path() const { return folder_.path(); }
  fs::path operator/(std::string_view name) const { return folder_ / name; }
  std::string file(std::string_view name) const { return folder_.file(name); }

 private:
  scratch_folder folder_;
  fs::path saved_;
};

}  // namespace qorel::testing
