// Books saved where the folder and the title together pass 260 characters, the old limit of a
// Windows path: the doorway reaches them (on Windows through the `\\?\` form of the path).

#include <gtest/gtest.h>

#include "formats/update_journal.h"
#include "formats/update_record.h"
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

// What the program does to a book besides writing it reaches a long path too: its digest and a
// part of it are read, a torn end is cut off, a kill's temporary file beside it is swept, and
// the journal of an update is settled.
TEST(LongPaths, ABookPastTwoHundredSixtyCharactersIsReadDigestedCutAndSettled) {
  testing::scratch_folder scratch{"long-path-read"};
  const fs::path folder =
      scratch.path() / to_path("深层文件夹" + std::string(90, 'd')) / std::string(90, 'e');
  fs::create_directories(folder);
  const fs::path book = folder / to_path(std::string(60, 'g') + "一本标题很长的书.txt");
  const fs::path record = folder / to_path(std::string(60, 'g') + "一本标题很长的书.upd");
  ASSERT_GT(book.native().size(), 260u);

  write_bytes(book, "第一章\n");
  const std::string whole_digest = file_sha256(book);
  append_bytes(book, "第二章");
  EXPECT_EQ(file_sha256(book, std::string("第一章\n").size()), whole_digest);
  files().truncate(book, std::string("第一章\n").size());
  EXPECT_EQ(read_file(book), "第一章\n");

  const fs::path stranded = fs::path(book).concat(".qorel-tmp-0123456789abcdef");
  write_bytes(stranded, "a kill's leftover");
  write_bytes(book, "第一章\n第二章\n");
  EXPECT_FALSE(fs::exists(stranded));

  // A kill before the next chapter landed: the pending record names the book as it is.
  write_update_record(record, "https://example.invalid/page/1", std::string("1"), "utf-8", book);
  const std::uintmax_t size = fs::file_size(book);
  write_pending_record(record, {"1", size, file_sha256(book)},
                       {"2", size + 9, "not the digest of this book"},
                       "https://example.invalid/page/1", "utf-8", "第三章\n");
  EXPECT_EQ(recover_interrupted_update(book, record), journal_recovery::held_back);
  EXPECT_FALSE(fs::exists(pending_record_path(record)));
  EXPECT_EQ(read_update_record(record).last_chapter_id, "1");
}

}  // namespace
}  // namespace qorel
