// The exit prompt of the main loop: Enter ends the program, Ctrl+C shows the menu again, and
// keys typed during the download are discarded before the prompt.

#include "shell/main_loop.h"

#include <gtest/gtest.h>

#include "scripted_console.h"
#include "shell/run_state.h"

namespace qorel {
namespace {

TEST(ExitPrompt, EnterEndsTheProgramWithStatusZero) {
  testing::scripted_console screen;
  screen.answer("anything");
  state().return_info.reset();
  try {
    after_operation();
    FAIL() << "the program should have ended";
  } catch (const program_exit& exit) {
    EXPECT_EQ(exit.status, 0);
  }
  EXPECT_EQ(screen.clear_stdin_calls(), 1);
  EXPECT_EQ(screen.text(), "按Enter键退出（按Ctrl+C重新开始）...anything\n");
}

TEST(ExitPrompt, CtrlCClearsTheScreenAndReturnsToTheMenu) {
  testing::scripted_console screen;
  screen.interrupt();
  state().return_info.reset();
  EXPECT_NO_THROW(after_operation());
  EXPECT_EQ(screen.text(), "按Enter键退出（按Ctrl+C重新开始）...<clear>\n");
}

TEST(ExitPrompt, EndOfInputEndsTheProgramCleanly) {
  testing::scripted_console screen;
  state().return_info.reset();
  EXPECT_THROW(after_operation(), input_ended);
}

}  // namespace
}  // namespace qorel
