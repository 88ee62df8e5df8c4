#pragma once
// Test helper of the console dialogue: a fresh home folder with its data folder.

#include <optional>
#include <string>

#include "platform/files.h"
#include "scratch_folder.h"
#include "shell/run_state.h"
#include "test_system.h"

namespace qorel::testing {

// The home folder is a fresh folder with an empty "qorel_data" while this lives.
class fresh_home {
 public:
  fresh_home() {
    home_.emplace(home_variable(), path_string(folder_.path()));
    init_process_values(process().site);
    fs::create_directories(process().data_path);
  }
  ~fresh_home() {
    home_.reset();
    init_process_values(process().site);
  }
  fresh_home(const fresh_home&) = delete;
  fresh_home& operator=(const fresh_home&) = delete;

 private:
  scratch_folder folder_{"home"};
  std::optional<environment_override> home_;
};

// The process values as the start-up makes them when handed `site` while this lives (the
// dialogue's steps read the endpoints there); the earlier endpoints after.
class started_with_site {
 public:
  explicit started_with_site(const endpoints& site) : earlier_(process().site) {
    init_process_values(site);
  }
  ~started_with_site() { init_process_values(earlier_); }
  started_with_site(const started_with_site&) = delete;
  started_with_site& operator=(const started_with_site&) = delete;

 private:
  endpoints earlier_;
};

// The agreement record "eula.txt" as the program writes it (with the platform's line breaks).
inline std::string agreement_record_text(const std::string& flag, const std::string& date) {
  std::string text;
  for (const std::string& line :
       {"eula_url: " + process().eula_url, "license_url: " + process().license_url,
        std::string("agreed: "), flag, std::string("eula_date: "), date, std::string()}) {
    text += line;
    text += platform_line_break();
  }
  return text;
}

}  // namespace qorel::testing
