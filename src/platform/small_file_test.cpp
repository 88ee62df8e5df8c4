// The bounded read of the program's own small files: what a reader may hold in their place (a
// huge file, a folder, nothing) is refused with the file's name, and nothing beyond the bound is
// kept.

#include <gtest/gtest.h>

#include "platform/files.h"
#include "scratch_folder.h"

namespace qorel {
namespace {

constexpr std::uintmax_t limit = 1024;

TEST(SmallFile, ReadsUpToItsBoundAndRefusesBeyondNamingTheFile) {
  testing::scratch_folder scratch{"small-file"};
  const fs::path path = scratch / "记录.upd";
  struct row {
    std::uintmax_t size;
    bool refused;
  };
  const row rows[] = {
      {0, false}, {1, false}, {limit, false}, {limit + 1, true}, {50 * limit, true}};
  for (const row& r : rows) {
    const std::string bytes(r.size, 'a');
    write_bytes(path, bytes);
    if (!r.refused) {
      EXPECT_EQ(read_small_file(path, limit), bytes) << r.size;
      continue;
    }
    try {
      read_small_file(path, limit);
      ADD_FAILURE() << r.size << " bytes were read";
    } catch (const file_too_large& failure) {
      EXPECT_EQ(std::string(failure.what()),
                "无法读取文件：" + path_string(path) + "（文件过大，超过 1024 字节）");
    }
  }
}

TEST(SmallFile, TheDefaultBoundIsSaidInMebibytes) {
  testing::scratch_folder scratch{"small-file-default"};
  const fs::path path = scratch / "config.json";
  write_bytes(path, "{}");
  // Sparse where the file system allows: the refusal must not depend on reading it.
  fs::resize_file(path, small_file_limit + 1);
  EXPECT_THROW(
      {
        try {
          read_small_file(path);
        } catch (const file_error& failure) {
          EXPECT_NE(
              std::string(failure.what()).find(path_string(path) + "（文件过大，超过 4 MiB）"),
              std::string::npos)
              << failure.what();
          throw;
        }
      },
      file_too_large);
  fs::resize_file(path, small_file_limit);
  EXPECT_EQ(read_small_file(path).size(), small_file_limit);
}

TEST(SmallFile, AFolderOrNothingInItsPlaceIsAFileErrorNamingIt) {
  testing::scratch_folder scratch{"small-file-folder"};
  struct row {
    std::string name;
    bool make_folder;
    std::string message;
  };
  const row rows[] = {
      {"eula.txt", true,
       "无法读取文件：" + scratch.file("eula.txt") + "（这是一个文件夹，不是文件）"},
      {"缺少.upd", false, "无法读取文件：" + scratch.file("缺少.upd")},
  };
  for (const row& r : rows) {
    if (r.make_folder) fs::create_directories(scratch / r.name);
    try {
      read_small_file(scratch / r.name);
      ADD_FAILURE() << r.name << " was read";
    } catch (const file_too_large&) {
      ADD_FAILURE() << r.name << " taken for a large file";
    } catch (const file_error& failure) {
      EXPECT_EQ(std::string(failure.what()), r.message);
    }
  }
}

}  // namespace
}  // namespace qorel
