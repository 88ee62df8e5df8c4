#include "shell/parameter_dialog.h"

#include <optional>
#include <string>

#include "modes/mode_table.h"
#include "platform/console.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/system.h"
#include "shell/answers.h"
#include "shell/book_search.h"
#include "shell/encoding_search.h"
#include "shell/run_state.h"
#include "shell/start_chapter_dialog.h"
#include "site/book_reference.h"

namespace qorel {
namespace {

// The questions of the current mode; the normal mode's while none is chosen.
const mode_questions& questions_for(std::optional<int> code) {
  const download_mode* mode = code ? find_mode(*code) : nullptr;
  return (mode != nullptr ? *mode : mode_row(mode_normal)).questions;
}

void list_file_step(bool retry) {
  // A relative path, so the file is looked for in the current working folder. It is created only
  // when missing, which keeps a list the user has already written.
  const fs::path list = "urls.txt";
  std::error_code error;
  if (!fs::exists(list, error)) {
    try {
      write_bytes(list, "");
    } catch (const file_error& e) {
      // Not fatal: the step goes on to its prompt, and the user can still create the file by hand.
      print_red(std::string("无法创建urls.txt：") + e.what());
    }
  }
  if (retry) {
    print("您在urls.txt中输入的内容有误，请重新输入");
    print("请重新在程序同文件夹(或执行目录)下的urls.txt中，以每行一个的形式写入链接/ID");
  } else {
    print("请在程序同文件夹(或执行目录)下的urls.txt中，以每行一个的形式写入链接/ID");
    if (!windows_system) {
      print("您正在使用非Windows系统，请手动打开文件");
    } else if (dialogs().open_with_default_app(path_string(fs::absolute(list, error)))) {
      print("您正在使用Windows，文件应该已自动弹出窗口");
    } else {
      print_yellow("无法自动打开urls.txt，请手动打开文件");
    }
  }
  // Nothing is read from the file here; Enter only tells that the user has finished editing.
  read_line("完成后请按Enter键继续:");
}

void take_book(const std::string& id) {
  state().book_id = id;
  state().page_url = book_page_url(id, process().site);
}

void book_step(bool refuses_start_chapter) {
  for (;;) {
    std::string line;
    try {
      line = read_line("请输入链接/ID，或输入s以进入搜索模式：\n");
    } catch (const user_interrupt&) {
      start_chapter_dialog(refuses_start_chapter);
      continue;
    }
    const book_reference reference = parse_book_reference(line, process().site);
    switch (reference.outcome) {
      case reference_outcome::book_id:
        take_book(reference.id);
        return;
      case reference_outcome::link_not_recognisable:
        print_yellow("链接无法识别，请检查并重新输入。");
        continue;
      case reference_outcome::not_recognised:
        break;
    }
    if (ascii_lower(line) != "s") {
      print_yellow("无法识别的内容，请重新输入。");
      continue;
    }
    print("正在进入搜索模式...");
    if (std::optional<std::string> id = search()) {
      take_book(*id);
      return;
    }
    print_yellow("\n您取消了搜索，请重新输入。");
  }
}

std::string ask_encoding() {
  for (;;) {
    const std::string answer =
        read_line("请输入保存文件所使用的编码(默认:1)：1 -> utf-8 | 2 -> gb2312 | 3-> 搜索编码\n");
    if (answer.empty() || answer == "1") return "utf-8";
    if (answer == "2") return "gb2312";
    if (answer == "3") return get_more_encoding();
    print("输入无效，请重新输入。");
  }
}

void save_location_step(const mode_questions& q) {
  // Cleared before the question so that a choice from an earlier pass does not remain if the
  // question is broken off by an exception. Afterwards 1 means the user picks the place and 0
  // means the default path.
  state().type_path_num.reset();
  if (ask_yes_no("是否自行选择保存路径(yes/no)(默认:no):")) {
    state().type_path_num = 1;
    print(q.picks_folder ? "您选择了自定义保存文件夹，请在文件检查后选择保存文件夹。"
                         : "您选择了自定义保存路径，请在获取完成后选择保存路径。");
    return;
  }
  state().type_path_num = 0;
  print(q.output_folder ? "您未选择自定义保存路径，请在获取完成后到默认路径下output文件夹寻找文件。"
                        : "您未选择自定义保存路径，请在获取完成后到默认路径下寻找文件。");
  print("(初始默认路径为程序所在文件夹，命令行为执行目录)");
}

}  // namespace

void ask_parameters(bool retry) {
  run_state& s = state();
  const mode_questions& q = questions_for(s.mode);
  s.page_url.reset();

  if (q.takes_list_file) {
    list_file_step(retry);
  } else {
    book_step(q.refuses_start_chapter);
  }

  if (q.asks_encoding) {
    s.txt_encoding = ask_encoding();
    print("你选择的保存编码是：" + *s.txt_encoding);
  }

  s.ua = std::string(default_user_agent);
  if (q.asks_user_agent && ask_yes_no("是否自行输入User-Agent？(yes/no)(默认:no): ")) {
    s.ua = read_line("请输入自定义的User-Agent: \n");
  }

  save_location_step(q);
}

// The operation runs inside this call, once all answers are stored; the menu therefore hands over
// only when it is finished.
void get_parameter(bool retry) {
  ask_parameters(retry);
  perform_user_mode_action();
}

}  // namespace qorel
