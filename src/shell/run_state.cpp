#include "shell/run_state.h"

#include "modes/qorel_batch.h"
#include "modes/qorel_chapter.h"
#include "modes/qorel_debug.h"
#include "modes/qorel_epub.h"
#include "modes/qorel_normal.h"
#include "site/endpoints.h"

namespace qorel {
namespace {
process_values values;
}

run_state& state() {
  static run_state current;
  return current;
}

const process_values& process() { return values; }

void init_process_values() {
  values.user_folder = home_folder();
  values.data_path = values.user_folder / "qorel_data";
  values.eula_path = values.data_path / "eula.txt";
  values.config_path = values.data_path / "config.json";
  values.eula_url = settings().doc_base_url + "EULA.md";
  values.license_url = settings().doc_base_url + "LICENSE.md";
  values.license_url_zh = settings().doc_base_url + "LICENSE-ZH.md";
}

void perform_user_mode_action() {
  run_state& s = state();
  if (!s.mode) return;
  const std::string url = s.page_url.value_or("");
  const std::string encoding = s.txt_encoding.value_or("utf-8");
  const int path_choice = s.type_path_num.value_or(0);
  const process_values& p = process();
  switch (*s.mode) {
    case mode_normal:
      qorel_n(url, encoding, s.ua, path_choice, p.data_path, s.start_chapter_id, p.config_path);
      s.return_info.reset();
      break;
    case mode_debug:
      qorel_d(url, encoding, s.ua, path_choice, p.data_path, s.start_chapter_id, p.config_path);
      s.return_info.reset();
      break;
    case mode_batch:
      s.return_info = qorel_b(encoding, s.ua, path_choice, p.data_path, p.config_path);
      break;
    case mode_chapter:
      qorel_c(url, encoding, s.ua, path_choice, s.start_chapter_id, p.config_path);
      s.return_info.reset();
      break;
    case mode_epub:
      qorel_epub(url, s.ua, path_choice, p.config_path);
      s.return_info.reset();
      break;
    default:
      break;
  }
}

}  // namespace qorel
