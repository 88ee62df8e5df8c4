#include "shell/main_loop.h"

#include <exception>
#include <system_error>

#include "platform/console.h"
#include "platform/interrupt.h"
#include "shell/agreement.h"
#include "shell/menu.h"
#include "shell/parameter_dialog.h"
#include "shell/release_check.h"
#include "shell/run_state.h"
#include "store/chapter_store.h"

namespace qorel {

void after_operation() {
  if (state().return_info) {
    // The result is not examined: the menu follows at once, without the exit prompt.
    get_parameter(true);
    return;
  }
  clear_stdin();
  try {
    read_line("按Enter键退出（按Ctrl+C重新开始）...");
    throw program_exit{0};
  } catch (const user_interrupt&) {
    clear_screen();
  }
}

int run_program() {
  try {
    init_process_values();
    state() = run_state{};
    std::error_code error;
    fs::create_directories(process().data_path, error);
    const scoped_chapter_store_folder store(process().data_path / "chapters");
    tidy_chapter_store(chapter_store_folder(), fs::file_time_type::clock::now());
    init_console();
    install_interrupt_handler();

    check_eula();
    clear_screen();
    check_update(std::string(version));
    clear_screen();
    for (;;) {
      start();
      after_operation();
    }
  } catch (const program_exit& exit) {
    return exit.status;
  } catch (const input_ended&) {
    return 0;
  } catch (const user_interrupt&) {
    print("");
    return 130;
  } catch (const std::exception& e) {
    print_red(std::string("发生错误：") + e.what());
    return 1;
  }
}

}  // namespace qorel
