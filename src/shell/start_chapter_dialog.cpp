/*
 * Asks in a loop until the answer is made of digits and stores it as text in the run state; "help"
 * prints instructions and asks again, while EPUB mode just waits for one line and changes nothing.
 */
#include "shell/start_chapter_dialog.h"

#include <string>

#include "encoding/utf8.h"
#include "platform/console.h"
#include "shell/answers.h"
#include "shell/run_state.h"
#include "site/text_helpers.h"

namespace qorel {

void start_chapter_dialog(bool epub) {
  if (epub) {
    read_line("epub模式不支持指定开始章节id，请按Enter继续，或按Ctrl+C退出程序...");
    return;
  }
  for (;;) {
    const std::string answer =
        read_line("您已按下Ctrl+C，请输入起始章节的id(输入help以查看帮助):\n");
    if (answer == "help") {
      print("");
      print("打开小说章节阅读界面，上方链接中的数字即为章节id");
      print("请输入您想要开始下载的章节的id");
      print("");
      continue;
    }
    if (is_decimal_digits(answer)) {
      state().start_chapter_id = answer;
      return;
    }
    print("无效的输入，请重新输入");
  }
}

}  // namespace qorel
