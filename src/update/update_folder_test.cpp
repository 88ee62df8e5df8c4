// Listing a folder named for an update: its files in name order, also past 260 characters on
// Windows, and a folder that cannot be listed told apart from an empty one.

#include "update/update_folder.h"

#include <gtest/gtest.h>

#include "scratch_folder.h"

namespace qorel {
namespace {

TEST(FilesInFolder, GivesTheFilesInNameOrderAsTheFolderWasNamedAlsoPastTheOldPathLimit) {
  testing::scratch_working_folder work{"folder-listing"};
  const fs::path short_folder = to_path("书库");
  const fs::path long_folder =
      to_path("深层文件夹" + std::string(120, 'd')) / std::string(120, 'e');
  ASSERT_GT(fs::absolute(long_folder).native().size(), 260u);
  for (const fs::path& folder : {short_folder, long_folder}) {
    fs::create_directories(system_path(folder / "分章"));
    for (const char* name : {"乙.txt", "a.epub", "甲.txt"})
      write_bytes(folder / to_path(name), "x");
    // The sub-folder is no file; 乙 (U+4E59) comes before 甲 (U+7532).
    const std::vector<fs::path> expected = {folder / "a.epub", folder / to_path("乙.txt"),
                                            folder / to_path("甲.txt")};
    EXPECT_EQ(files_in_folder(folder), expected) << path_string(folder);
  }
  fs::create_directories(to_path("空"));
  EXPECT_TRUE(files_in_folder(to_path("空")).empty());
}

TEST(FilesInFolder, AFolderThatCannotBeListedIsAFileErrorNamingIt) {
  testing::scratch_working_folder work{"folder-unlisted"};
  try {
    files_in_folder(to_path("不存在的书库"));
    ADD_FAILURE() << "a missing folder was listed";
  } catch (const file_error& failure) {
    EXPECT_TRUE(std::string(failure.what()).starts_with("无法读取文件夹：不存在的书库（"))
        << failure.what();
  }
}

}  // namespace
}  // namespace qorel
