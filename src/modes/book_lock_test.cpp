// A book held by one job: a second one waits, says so, and gives up with the book's name.

#include "modes/book_lock.h"

#include <gtest/gtest.h>

#include "scratch_folder.h"
#include "scripted_console.h"
#include "test_time_http.h"

namespace qorel {
namespace {

TEST(BookLock, ASecondHolderWaitsThenFailsTheBookByName) {
  testing::scratch_folder data{"book-lock-data"};
  testing::scratch_working_folder work{"book-lock-work"};
  const testing::test_time_http no_waits({.pause_scale = 0.0});
  const program_folders folders{data.path(), {}, {}};
  book_report first = new_report("1", book_format::text);
  const std::optional<book_hold> held = hold_book(to_path("书.txt"), folders, "书", first);
  ASSERT_TRUE(held && held->lock);
  {
    testing::scripted_console console;
    book_report second = new_report("1", book_format::text);
    // The same book under another spelling of its path.
    EXPECT_FALSE(hold_book(fs::absolute(to_path("./书.txt")), folders, "书", second));
    EXPECT_NE(console.text().find("《书》正在被另一个程序使用，等待其完成"), std::string::npos)
        << console.text();
    EXPECT_NE(console.text().find("《书》正在被另一个程序使用，请稍后再试"), std::string::npos);
    EXPECT_EQ(second.status, book_status::failed);
    EXPECT_EQ(second.error, "《书》正在被另一个程序使用，请稍后再试");
    // Another book is free.
    EXPECT_TRUE(hold_book(to_path("另一本.txt"), folders, "另一本", second));
  }
  EXPECT_TRUE(fs::exists(book_lock_path(data.path(), to_path("书.txt"))));
}

TEST(BookLock, TheBookIsFreeOnceItsHolderIsDone) {
  testing::scratch_folder data{"book-lock-free"};
  const program_folders folders{data.path(), {}, {}};
  const fs::path book = data / "书.txt";
  book_report report = new_report("1", book_format::epub);
  { EXPECT_TRUE(hold_book(book, folders, "书", report)); }
  testing::scripted_console console;
  EXPECT_TRUE(hold_book(book, folders, "书", report));
  // The free book is taken at once, without a word.
  EXPECT_EQ(console.text(), "");
}

}  // namespace
}  // namespace qorel
