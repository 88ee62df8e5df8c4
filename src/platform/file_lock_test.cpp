// The operating system's file locks (flock, LockFileEx) and the sweeps that must leave a file
// alone while a live process holds it.

#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "scratch_folder.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace qorel {
namespace {

using testing::scratch_folder;

// A temporary file of the kind the program writes a replacement of `target` through.
fs::path temporary_of(const fs::path& target, const std::string& digits = "0123456789abcdef") {
  return fs::path(target).concat(".qorel-tmp-" + digits);
}

TEST(FileLock, TwoHandlesTakeTurnsAndTheFileIsCreatedEmpty) {
  scratch_folder folder{"file-lock"};
  const fs::path path = folder / "书.lock";
  std::optional<file_lock> first = file_lock::try_lock(path);
  ASSERT_TRUE(first);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0u);
  // Another handle of the same process conflicts as another process would.
  EXPECT_FALSE(file_lock::try_lock(path));
  // A lock moved to another owner is still held, and only once.
  std::optional<file_lock> moved = std::move(first);
  first = std::nullopt;  // the moved-from owner lets go of nothing
  EXPECT_FALSE(file_lock::try_lock(path));
  moved.reset();
  EXPECT_TRUE(file_lock::try_lock(path));
}

TEST(FileLock, SharedHoldersKeepOutOnlyAnExclusiveOne) {
  scratch_folder folder{"file-lock-shared"};
  const fs::path path = folder / "data.lock";
  struct step {
    lock_kind held;
    lock_kind tried;
    bool granted;
  };
  const std::vector<step> cases = {
      {lock_kind::shared, lock_kind::shared, true},
      {lock_kind::shared, lock_kind::exclusive, false},
      {lock_kind::exclusive, lock_kind::shared, false},
      {lock_kind::exclusive, lock_kind::exclusive, false},
  };
  for (const step& c : cases) {
    const std::optional<file_lock> held = file_lock::try_lock(path, c.held);
    ASSERT_TRUE(held);
    EXPECT_EQ(file_lock::try_lock(path, c.tried).has_value(), c.granted)
        << static_cast<int>(c.held) << " then " << static_cast<int>(c.tried);
  }
}

TEST(FileLock, AFileInAMissingFolderIsAFileError) {
  scratch_folder folder{"file-lock-missing"};
  EXPECT_THROW(file_lock::try_lock(folder / "没有/x.lock"), file_error);
}

// Windows byte-range locks bind every handle; the lock must not keep the doorway from writing,
// flushing and renaming the file it guards.
TEST(FileLock, ALockedFileIsStillWrittenFlushedAndRenamedThroughTheDoorway) {
  scratch_folder folder{"file-lock-write"};
  const fs::path temp = temporary_of(folder / "书.txt");
  const std::optional<file_lock> lock = file_lock::try_lock(temp);
  ASSERT_TRUE(lock);
  files().write(temp, "第一章\n", false);
  files().write(temp, "第二章\n", true);
  files().flush(temp);
  files().rename(temp, folder / "书.txt");
  EXPECT_EQ(read_file(folder / "书.txt"), "第一章\n第二章\n");
  EXPECT_FALSE(fs::exists(temp));
}

TEST(FileLock, RemoveUnlessLockedLeavesAHeldFileAlone) {
  scratch_folder folder{"remove-unless-locked"};
  const fs::path held = folder / "held";
  const fs::path loose = folder / "loose";
  write_bytes(held, "写入中");
  write_bytes(loose, "遗留");
  const std::optional<file_lock> lock = file_lock::try_lock(held);
  ASSERT_TRUE(lock);
  EXPECT_FALSE(remove_unless_locked(held));
  EXPECT_EQ(read_file(held), "写入中");
  EXPECT_TRUE(remove_unless_locked(loose));
  EXPECT_FALSE(fs::exists(loose));
  EXPECT_FALSE(remove_unless_locked(folder / "never there"));
  EXPECT_FALSE(fs::exists(folder / "never there"));
}

// A replacement sweeps the temporary files of its own target at once: one that another live
// process is writing (it holds it locked) must survive, one that a killed run left must go.
TEST(FileLock, SweepsKeepTheTemporaryFileOfALiveWriter) {
  scratch_folder folder{"sweep-live"};
  const fs::path book = folder / "书.txt";
  write_bytes(book, "旧书");
  const fs::path live = temporary_of(book, "00000000000000aa");
  const fs::path dead = temporary_of(book, "00000000000000bb");
  write_bytes(live, "另一个程序正在写入的整本书");
  write_bytes(dead, "被终止的程序留下的整本书");
  const std::optional<file_lock> writer = file_lock::try_lock(live);
  ASSERT_TRUE(writer);

  write_bytes(book, "新书");
  EXPECT_EQ(read_file(book), "新书");
  EXPECT_TRUE(fs::exists(live));
  EXPECT_FALSE(fs::exists(dead));

  write_bytes(dead, "又一个遗留");
  remove_stray_temporaries(book);
  EXPECT_TRUE(fs::exists(live));
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_EQ(read_file(book), "新书");
  EXPECT_EQ(read_file(live), "另一个程序正在写入的整本书");
}

TEST(FileLock, RemoveStrayTemporariesTakesOnlyTheBooksOwn) {
  scratch_folder folder{"stray"};
  const fs::path book = folder / "书.txt";
  write_bytes(book, "书");
  const std::vector<fs::path> others = {temporary_of(folder / "另一本.txt"), folder / "书.txt.bak",
                                        folder / "书.txt.qorel-tmp-xyz"};
  for (const fs::path& other : others) write_bytes(other, "别的文件");
  write_bytes(temporary_of(book), "整本书的副本");
  remove_stray_temporaries(book);
  EXPECT_FALSE(fs::exists(temporary_of(book)));
  EXPECT_TRUE(fs::exists(book));
  for (const fs::path& other : others) EXPECT_TRUE(fs::exists(other)) << path_string(other);
}

TEST(PathIdentity, SpellingsOfOnePathAgree) {
  testing::scratch_working_folder work{"path-identity"};
  fs::create_directories(work / "书库");
  const std::string identity = path_identity(work / "书库/书.txt");
  EXPECT_EQ(path_identity(to_path("书库/书.txt")), identity);
  EXPECT_EQ(path_identity(to_path("书库/../书库/./书.txt")), identity);
  EXPECT_NE(path_identity(to_path("书库/另一本.txt")), identity);
#ifdef _WIN32
  EXPECT_EQ(path_identity(to_path("书库/书.TXT")), identity);
#endif
  // A download holds the book's lock before the book exists; an update of it holds it after.
  write_bytes(work / "书库/书.txt", "已保存");
  EXPECT_EQ(path_identity(work / "书库/书.txt"), identity);
  EXPECT_EQ(path_identity(to_path("书库/书.txt")), identity);
}

#ifndef _WIN32
// The system, not the program, lets go of a lock: a holder killed outright leaves no stale lock.
TEST(FileLock, AnotherProcessHoldsItUntilItIsKilled) {
  scratch_folder folder{"file-lock-process"};
  const fs::path path = folder / "书.lock";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    const std::optional<file_lock> lock = file_lock::try_lock(path);
    const char held = lock ? 'y' : 'n';
    if (write(ready[1], &held, 1) != 1) _exit(1);
    for (;;) ::pause();
  }
  close(ready[1]);
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  close(ready[0]);
  ASSERT_EQ(held, 'y');
  EXPECT_FALSE(file_lock::try_lock(path));
  EXPECT_FALSE(remove_unless_locked(path));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(file_lock::try_lock(path));
}
#endif

}  // namespace
}  // namespace qorel
