// Books saved where the folder and the title together pass 260 characters, the old limit of a
// Windows path: the doorway reaches them (on Windows through the `\\?\` form of the path).

#include <gtest/gtest.h>

#include "platform/files.h"
#include "scratch_folder.h"

namespace qorel {
namespace {

TEST(LongPaths, ABookPastTwoHundredSixtyCharactersIsWrittenReplacedAndAppended) {
  testing::scratch_working_folder work{"long-path"};
  // Relative and absolute spellings both go through the doorway's conversion.
  const fs::path relative =
      to_path("深层文件夹" + std::string(60, 'd')) / std::string(80, 'e') / std::string(80, 'f');
  for (const fs::path& folder : {relative, fs::absolute(relative)}) {
    fs::create_directories(folder);
    const fs::path book = folder / to_path(std::string(100, 'g') + "一本标题很长的书.txt");
    ASSERT_GT(fs::absolute(book).native().size(), 260u);
    write_bytes(book, "第一版\n");
    write_bytes(book, "第二版\n");
    append_bytes(book, "第3章\n");
    EXPECT_EQ(read_file(book), "第二版\n第3章\n") << path_string(book);
    fs::remove(book);
  }
}

}  // namespace
}  // namespace qorel
