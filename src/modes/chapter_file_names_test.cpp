// The file names of a chapter-per-file book.

#include "modes/chapter_file_names.h"

#include <gtest/gtest.h>

#include "platform/files.h"

namespace qorel {
namespace {

// Ids run up from 9001, so entries with the same title still have links of their own, and the
// order of the directory is that of the titles.
std::vector<chapter_entry> directory_of(const std::vector<std::string>& titles) {
  std::vector<chapter_entry> directory;
  directory.reserve(titles.size());
  long id = 9001;
  for (const std::string& title : titles)
    directory.push_back({title, "/reader/" + std::to_string(id++)});
  return directory;
}

TEST(ChapterFileNames, GivesEveryEntryANameOfItsOwnInDirectoryOrder) {
  struct names_case {
    const char* why;
    std::vector<std::string> titles;
    std::vector<std::string> names;
  };
  // Each row compares the whole list, so order counts. In the 上架感言 row the second title takes
  // "上架感言 (2).txt"; the third, whose own name that is, becomes "上架感言 (2) (2).txt", while the
  // fourth finds "上架感言 (3).txt" free.
  const names_case cases[] = {
      {"repeated titles count on in directory order",
       {"请假条", "第1章", "请假条", "请假条"},
       {"请假条.txt", "第1章.txt", "请假条 (2).txt", "请假条 (3).txt"}},
      {"the preamble's name is never a chapter's",
       {"简介", "简介"},
       {"简介 (2).txt", "简介 (3).txt"}},
      {"a solidus and its look-alike are one name", {"a/b", "a／b"}, {"a／b.txt", "a／b (2).txt"}},
      {"a title like a counted name taken before is counted itself",
       {"上架感言", "上架感言", "上架感言 (2)", "上架感言 (3)"},
       {"上架感言.txt", "上架感言 (2).txt", "上架感言 (2) (2).txt", "上架感言 (3).txt"}},
      {"names that differ in case only are one file on Windows",
       {"OK", "ok", "ＶＩＰ", "ｖｉｐ", "Ⅸ", "ⅸ", "Ǎ", "ǎ", "Ÿ", "ÿ"},
       {"OK.txt", "ok (2).txt", "ＶＩＰ.txt", "ｖｉｐ (2).txt", "Ⅸ.txt", "ⅸ (2).txt", "Ǎ.txt",
        "ǎ (2).txt", "Ÿ.txt", "ÿ (2).txt"}},
      {"letters without case stay apart",
       {"第一章", "第一張", "ǎ", "ǟ"},
       {"第一章.txt", "第一張.txt", "ǎ.txt", "ǟ.txt"}},
  };
  // The preamble's name is passed in every row, so a first chapter titled 简介 already starts at
  // (2).
  for (const names_case& c : cases)
    EXPECT_EQ(chapter_file_names(directory_of(c.titles), "简介.txt"), c.names) << c.why;
}

TEST(ChapterFileNames, ACutTitleKeepsItsCountWhole) {
  const std::string long_title(300, 'x');
  const std::vector<std::string> names =
      chapter_file_names(directory_of({long_title, long_title}), "简介.txt");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_NE(names[0], names[1]);
  // The ellipsis stands before the count: the title is shortened, and the number that tells the
  // two names apart survives.
  EXPECT_TRUE(names[1].ends_with("… (2).txt")) << names[1];
  // The limit is in bytes, and the ellipsis alone takes three in UTF-8.
  for (const std::string& name : names)
    EXPECT_LE(name.size(), max_file_name_bytes - derived_suffix_room) << name;
}

TEST(FileNameKey, FoldsCasedLettersOnlyAndKeepsBadBytes) {
  // Σ and final ς both fold to σ, and 第 has no case to fold.
  EXPECT_EQ(file_name_key("AbÀÞĀĹŸǛΣςДЁⅫⓏＺ第"), "abàþāĺÿǜσσдёⅻⓩｚ第");
  EXPECT_EQ(file_name_key("×÷ıİ"), "×÷ıİ");  // no case pair here, or none one letter wide
  // The literal is split because B is a hex digit and would otherwise be read into the escape.
  EXPECT_EQ(file_name_key("A\xFF"
                          "B"),
            "a\xFF"
            "b");
}

}  // namespace
}  // namespace qorel
