// Locks held by another live process, here a second copy of this test program: what they guard
// stays untouched while it lives, and is free the moment it is killed, as a crashed run leaves
// it. The holder says on a pipe when it holds its lock; nothing waits on a guess of time.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lock_holder.h"
#include "modes/book_lock.h"
#include "modes/path_config.h"
#include "scratch_folder.h"
#include "scripted_console.h"
#include "store/chapter_store.h"
#include "test_time_http.h"

namespace qorel {
namespace {

using namespace std::chrono_literals;

// The other process's side: runs only when a test below started this program as the holder.
TEST(LockHolder, HoldsTheLockItIsGiven) {
  const std::optional<testing::lock_to_hold> lock = testing::lock_asked_for();
  if (!lock) GTEST_SKIP() << "runs only as the lock-holding process of another test";
  testing::hold_until_input_ends(*lock);
}

struct held_elsewhere {
  const char* what;
  lock_kind kind;  // what the other process holds
  std::function<fs::path(const fs::path& data)> lock_path;
  // Whether this process gets past the lock now; no pause waits (they are cut to nothing).
  std::function<bool(const fs::path& data)> taken_here;
};

bool book_taken(const fs::path& data) {
  testing::scripted_console console;
  book_report report = new_report("1", book_format::text);
  const bool held = hold_book(data / "book.txt", {data, {}, {}}, "书", report).has_value();
  if (held) {
    // Taken at the first try: the system let go of the lock with its holder.
    EXPECT_EQ(console.text(), "");
  } else {
    EXPECT_EQ(report.error, "《书》正在被另一个程序使用，请稍后再试");
  }
  return held;
}

bool folder_remembered(const fs::path& data) {
  try {
    remember_folder(data / "config.json", "txt", "/书库");
  } catch (const file_error& failure) {
    EXPECT_NE(std::string(failure.what()).find("正在被另一个程序使用，请稍后再试"),
              std::string::npos);
    return false;
  }
  return remembered_folder(data / "config.json", "txt") == "/书库";
}

// An old store of book 7001, which the start-up tidy of this run removes unless it is in use.
bool store_tidied(const fs::path& data) {
  const fs::path store = data / "chapters";
  chapter_store(store, "7001", 1 << 20).keep("8001", "<article>一</article>");
  const auto long_ago = fs::file_time_type::clock::now() - 30 * 24h;
  fs::last_write_time(store / "7001" / entry_file_name("8001"), long_ago);
  tidy_chapter_store(store, fs::file_time_type::clock::now());
  return !fs::exists(store / "7001");
}

TEST(LocksAcrossProcesses, WhatAnotherProcessHoldsIsFreeTheMomentItIsKilled) {
  const testing::test_time_http no_waits({.pause_scale = 0.0});
  const held_elsewhere cases[] = {
      {"a book", lock_kind::exclusive,
       [](const fs::path& data) { return book_lock_path(data, data / "book.txt"); }, book_taken},
      {"the data folder's shared files", lock_kind::exclusive, shared_files_lock_path,
       folder_remembered},
      {"a book's chapter store, used by a download", lock_kind::shared,
       [](const fs::path& data) { return data / "chapters" / "7001.lock"; }, store_tidied},
  };
  for (const held_elsewhere& c : cases) {
    SCOPED_TRACE(c.what);
    testing::scratch_folder data{"locks-across-processes"};
    const fs::path lock_path = c.lock_path(data.path());
    fs::create_directories(lock_path.parent_path());
    testing::lock_holder holder(lock_path, c.kind);
    ASSERT_TRUE(holder.holds());
    EXPECT_FALSE(c.taken_here(data.path()));
    holder.kill();
    EXPECT_TRUE(c.taken_here(data.path()));
  }
}

}  // namespace
}  // namespace qorel
