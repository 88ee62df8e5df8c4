#include "shell/menu.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modes/mode_table.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/http.h"
#include "shell/agreement.h"
#include "shell/answers.h"
#include "shell/menu_texts.h"
#include "shell/parameter_dialog.h"
#include "shell/run_state.h"
#include "update/qorel_update.h"

namespace qorel {
namespace {

enum class next_step { menu_again, hand_over };

struct menu_item {
  std::string_view input;
  std::string_view line;
  std::function<next_step()> action;
};

std::function<next_step()> enter_mode(const download_mode& mode) {
  return [&mode] {
    state().mode = mode.code;
    clear_screen();
    print(mode.entry_message);
    if (mode.blank_after_entry) print("");
    get_parameter(false);
    return next_step::hand_over;
  };
}

next_step about_screen() {
  clear_screen();
  print(about_text());
  read_line("按Enter键返回...");
  clear_screen();
  return next_step::menu_again;
}

next_step update_books() {
  clear_screen();
  print("您已进入更新模式");
  qorel_update(state().ua, job_folders(), process().site);
  // The update reports everything itself; it leaves nothing for the main loop to act on.
  state().return_info.reset();
  return next_step::hand_over;
}

next_step contributor_list() {
  clear_screen();
  http_options options;
  options.timeout = std::chrono::seconds(5);
  options.bypass_proxy = true;
  try {
    const http_reply reply = http_get(process().site.doc_base_url + "CONTRIBUTORS.md", options);
    if (reply.status == 200) {
      print(reply.text());
    } else {
      print("获取贡献名单失败，HTTP响应代码: " + std::to_string(reply.status));
    }
  } catch (const http_timeout& e) {
    print(std::string("发生错误: ") + e.what());
  } catch (const http_error& e) {
    print(std::string("发生错误: ") + e.what());
  }
  read_line("按Enter键返回...");
  clear_screen();
  return next_step::menu_again;
}

next_step exit_program() {
  clear_screen();
  if (!ask_yes_no("您确定要退出程序吗(yes/no)(默认:no): ")) {
    clear_screen();
    return next_step::menu_again;
  }
  read_line("按Enter退出程序...");
  throw program_exit{0};
}

// Being [[noreturn]], this lets withdraw_or_reset end its branches without returning a next_step.
[[noreturn]] void wait_and_end() {
  read_line("按Enter键退出程序...");
  throw program_exit{0};
}

// Only a declined withdrawal leads back to the menu. Every other path, an unknown answer included,
// ends in wait_and_end with status 0.
next_step withdraw_or_reset() {
  clear_screen();
  const std::string answer = read_line("1-> 撤回同意  2-> 重置默认路径\n");
  if (answer == "1") {
    if (!ask_yes_no("您确定要撤回同意吗(yes/no)(默认:no): ")) {
      clear_screen();
      return next_step::menu_again;
    }
    write_agreement_record("no", "None");
    print("您已撤回同意");
    wait_and_end();
  }
  if (answer == "2") {
    std::error_code error;
    fs::remove(process().config_path, error);  // no file: nothing to delete
    if (error) {
      print_red("无法删除 " + path_string(process().config_path) + "：" + error.message());
    } else {
      print("已重置默认路径");
    }
    wait_and_end();
  }
  print("输入无效");
  wait_and_end();
}

// The items that are no download mode; those are the rows of the table of modes.
const std::array<menu_item, 5>& other_items() {
  static const std::array<menu_item, 5> items{{
      {"6", "6. 查看更多", about_screen},
      {"7", "7. 更新已下载的小说(已支持epub)", update_books},
      {"8", "8. 查看贡献（赞助）者名单", contributor_list},
      {"9", "9. 退出程序", exit_program},
      {"10", "10. 撤回同意/重置默认路径", withdraw_or_reset},
  }};
  return items;
}

// Every item in the order of its number, which the user types.
const std::vector<menu_item>& menu_items() {
  static const std::vector<menu_item> items = [] {
    std::vector<menu_item> all;
    for (const download_mode& mode : download_modes())
      all.push_back({mode.menu_input, mode.menu_line, enter_mode(mode)});
    all.insert(all.end(), other_items().begin(), other_items().end());
    // Numbers without leading zeros: the shorter is the smaller.
    std::ranges::stable_sort(
        all, {}, [](const menu_item& item) { return std::pair(item.input.size(), item.input); });
    return all;
  }();
  return items;
}

}  // namespace

void print_usage() {
  print_inline("欢迎使用 ");
  print("Qorel小说下载工具", colour::yellow);
  print(usage_notice);
}

void start() {
  for (;;) {
    print_usage();
    print("请选择以下操作：");
    for (const menu_item& item : menu_items()) print(item.line);
    std::string choice =
        read_line("请输入您的选择（1~" + std::to_string(menu_items().size()) + "）:（默认“1”）\n");
    // push_back, not `= "1"`: GCC 12 warns about the latter (-Wrestrict, a false alarm).
    if (choice.empty()) choice.push_back('1');
    const menu_item* chosen = nullptr;
    for (const menu_item& item : menu_items()) {
      if (item.input == choice) chosen = &item;
    }
    if (chosen == nullptr) {
      print("无效的选择，请重新输入。");
      continue;
    }
    if (chosen->action() == next_step::hand_over) return;
  }
}

}  // namespace qorel
