#include "shell/main_loop.h"

#include <exception>
#include <functional>
#include <system_error>

#include "encoding/chinese_script.h"
#include "platform/console.h"
#include "platform/failure_cause.h"
#include "platform/interrupt.h"
#include "shell/agreement.h"
#include "shell/menu.h"
#include "shell/parameter_dialog.h"
#include "shell/release_check.h"
#include "shell/run_state.h"
#include "site/endpoints.h"
#include "store/chapter_store.h"

namespace qorel {

void after_operation() {
  if (state().return_info) {
    // The result is not examined: the menu follows at once, without the exit prompt.
    get_parameter(true);
    return;
  }
  // Must come before the prompt: an Enter pressed during the download would otherwise answer it
  // and end the program.
  clear_stdin();
  try {
    read_line("按Enter键退出（按Ctrl+C重新开始）...");
    throw program_exit{0};
  } catch (const user_interrupt&) {
    clear_screen();
  }
}

int run_started(const endpoints& site, const std::function<int()>& body) {
  init_process_values(site);
  state() = run_state{};
  init_console();
  install_interrupt_handler();
  return body();
}

bool open_data_folder() {
  const fs::path& folder = process().data_path;
  std::error_code error;
  fs::create_directories(folder, error);
  // A file in the folder's place would otherwise surface later as a missing agreement or a
  // record that cannot be written.
  if (fs::exists(folder, error) && !fs::is_directory(folder, error)) {
    print_red("数据文件夹不可用：" + path_string(folder) + " 不是文件夹");
    return false;
  }
  tidy_chapter_store(process().store_path, fs::file_time_type::clock::now());
  return true;
}

namespace {

// The reader set a conversion once; every download of the dialogue applies it, so it is named
// above the first menu with the way to change it.
void print_conversion_line() {
  const book_options options = dialogue_book_options();
  if (options.convert == book_options{}.convert) return;
  print_yellow("简繁转换：" + std::string(chinese_script_description(options.convert)) +
               "，修改：qorel config convert none");
}

[[noreturn]] void run_dialogue(const program_options& options) {
  if (!open_data_folder()) throw program_exit{1};
  if (has_placeholder_endpoint(process().site))
    print_yellow(
        "提示：此程序构建时没有设置网站地址，仍在使用以 .example "
        "结尾的占位地址，无法连接小说网站。"
        "想先离线试用，请在源代码目录运行 make demo（自带示例书籍的演示站点）；"
        "正式使用请在构建时设置 QOREL_SITE_ORIGIN 等地址（见 README）。");
  check_eula();
  clear_screen();
  check_update(std::string(version), process().site);
  clear_screen();
  if (!options.start_note.empty()) print_yellow(options.start_note);
  print_conversion_line();
  for (;;) {
    start();
    after_operation();
  }
}

}  // namespace

int run_program(const endpoints& site, const program_options& options) {
  try {
    return run_started(site, [&]() -> int { run_dialogue(options); });
  } catch (const program_exit& exit) {
    return exit.status;
  } catch (const input_ended&) {
    return 0;
  } catch (const user_interrupt&) {
    print("");
    return 130;
  } catch (const std::exception& e) {
    print_red("发生错误：" + failure_cause(e));
    return 1;
  }
}

}  // namespace qorel
