#pragma once
// The run state of the console shell and the process-wide values. The run state starts empty when
// the program starts (`run_started`) and is never reset as a whole after that: a field keeps its
// value from one pass of the main loop to the next until a dialog sets it again. A field without
// value is unset.

#include <optional>
#include <string>
#include <string_view>

#include "modes/download_request.h"
#include "modes/mode_table.h"
#include "platform/files.h"
#include "site/endpoints.h"

namespace qorel {

inline constexpr std::string_view version = "v2.10.0";

// Thrown to end the process with `status` (the exits of the menu, the agreement gate and the
// release check). `run_program` turns it into the exit status; tests catch it.
struct program_exit {
  int status = 0;
};

struct run_state {
  std::optional<int> mode;  // a `mode_code`
  std::optional<std::string> page_url;
  std::optional<std::string> book_id;
  std::string start_chapter_id = "0";  // "0": from the first chapter; never reset in a process
  std::optional<std::string> txt_encoding;
  std::optional<std::string> ua;
  std::optional<int> type_path_num;  // 1: the user picks the location; 0: default or remembered
  std::optional<std::string> return_info;
};

run_state& state();

struct process_values {
  fs::path user_folder;
  fs::path data_path;  // "qorel_data" in the home folder
  fs::path eula_path;
  fs::path config_path;
  fs::path store_path;  // "chapters" in the data folder
  std::string eula_url;
  std::string license_url;
  std::string license_url_zh;
  endpoints site;  // as the start-up was handed them
};

// Fixed at start-up by `init_process_values` from the home folder and `site` (tests call it
// again after changing HOME).
const process_values& process();
void init_process_values(const endpoints& site);

// The folders every job is handed: the data folder, config.json and the chapter store.
program_folders job_folders();

// The book options the dialogue's downloads apply: the reader's settings in the data folder. A
// damaged settings file is named in yellow and converts nothing.
book_options dialogue_book_options();

// Calls the download operation of the current mode with the run state's values and stores its
// result in `return_info`. Any other mode dispatches nothing.
void perform_user_mode_action();

}  // namespace qorel
