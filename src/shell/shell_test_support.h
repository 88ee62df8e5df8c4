#pragma once
// Test helpers of the console dialogue: a fresh home folder (with its data folder) and a fresh
// working folder, both removed afterwards.

#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#include "platform/files.h"
#include "shell/run_state.h"

namespace qorel::testing {

inline fs::path fresh_folder(const std::string& label) {
  std::random_device seed;
  const fs::path folder =
      fs::temp_directory_path() / ("qorel-" + label + "-" + std::to_string(seed()));
  fs::create_directories(folder);
  return folder;
}

// HOME points at a fresh folder with an empty "qorel_data" while this lives.
class fresh_home {
 public:
  fresh_home() : folder_(fresh_folder("home")) {
    if (const char* home = std::getenv("HOME")) saved_ = home;
    setenv("HOME", folder_.c_str(), 1);
    init_process_values();
    fs::create_directories(process().data_path);
  }
  ~fresh_home() {
    if (saved_)
      setenv("HOME", saved_->c_str(), 1);
    else
      unsetenv("HOME");
    init_process_values();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fresh_home(const fresh_home&) = delete;
  fresh_home& operator=(const fresh_home&) = delete;

  const fs::path& folder() const { return folder_; }

 private:
  fs::path folder_;
  std::optional<std::string> saved_;
};

// The current directory is a fresh folder while this lives.
class fresh_working_folder {
 public:
  fresh_working_folder() : folder_(fresh_folder("work")), saved_(fs::current_path()) {
    fs::current_path(folder_);
  }
  ~fresh_working_folder() {
    fs::current_path(saved_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fresh_working_folder(const fresh_working_folder&) = delete;
  fresh_working_folder& operator=(const fresh_working_folder&) = delete;

  const fs::path& folder() const { return folder_; }

 private:
  fs::path folder_;
  fs::path saved_;
};

}  // namespace qorel::testing
