#include "shell/run_state.h"

#include "encoding/chinese_script.h"
#include "formats/reader_settings.h"
#include "modes/mode_table.h"
#include "platform/console.h"
#include "site/endpoints.h"

namespace qorel {
namespace {
process_values values;
}

// The object is created at the first call and shared by all callers, so a change through the
// reference is seen everywhere.
run_state& state() {
  static run_state current;
  return current;
}

const process_values& process() { return values; }

void init_process_values(const endpoints& site) {
  values.user_folder = home_folder();
  values.data_path = values.user_folder / "qorel_data";
  values.eula_path = values.data_path / "eula.txt";
  values.config_path = values.data_path / "config.json";
  values.store_path = values.data_path / "chapters";
  values.eula_url = site.doc_base_url + "EULA.md";
  values.license_url = site.doc_base_url + "LICENSE.md";
  values.license_url_zh = site.doc_base_url + "LICENSE-ZH.md";
  values.site = site;
}

program_folders job_folders() { return {values.data_path, values.config_path, values.store_path}; }

book_options dialogue_book_options() {
  book_options options;
  try {
    options.convert = read_reader_settings(values.data_path).convert;
  } catch (const std::exception& failure) {
    print_yellow(std::string(failure.what()) +
                 "；本次不做简繁转换。修改：qorel config convert NAME");
  }
  return options;
}

void perform_user_mode_action() {
  run_state& s = state();
  const download_mode* mode = s.mode ? find_mode(*s.mode) : nullptr;
  if (mode == nullptr) return;
  download_request request;
  request.book = {s.book_id.value_or(""), s.page_url.value_or("")};
  request.encoding = s.txt_encoding.value_or("utf-8");
  request.user_agent = s.ua;
  request.start_chapter_id = s.start_chapter_id;
  request.site = values.site;
  request.options = dialogue_book_options();
  // Dictionaries that cannot be read are reported before anything is fetched.
  try {
    run_chinese_script_converter(request.options.convert).load();
  } catch (const chinese_script_dictionary_error& failure) {
    print_red(std::string(failure.what()) + "：下载未开始。");
    s.return_info.reset();
    return;
  }
  if (s.type_path_num.value_or(0) == 1) request.save = ask_location{};
  s.return_info = mode->entry(request, job_folders()).retry_text;
}

}  // namespace qorel
