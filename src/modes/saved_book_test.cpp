/*
 * Builds text books in memory, encodes them, and checks which pairs count as lacking chapters; a
 * second test checks the file names given to books put beside a saved one. The chapter test takes
 * both books through the same encoding and title list, since counts are comparable only under keys
 * made alike.
 */
#include "modes/saved_book.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/encode.h"
#include "modes/book_text.h"
#include "site/text_preamble.h"

namespace qorel {
namespace {

// A text book as the downloads write it: the preamble, then one block per chapter, the notice
// after the chapter at `notice_after` (counted from 0).
std::string text_book(const std::vector<std::string>& titles, std::size_t notice_after) {
  std::string book = text_preamble("书", "连载", "简介");
  // The four line breaks between the paragraphs also read as a chapter start, so each title adds
  // two to the count. Both books gain alike, which leaves the comparison intact.
  for (std::size_t i = 0; i < titles.size(); ++i) {
    // Empty paragraphs put runs of blank lines inside a chapter too.
    book += "\n\n\n" + titles[i] + "\n\n第一段\n\n\n\n第二段";
    if (i == notice_after) book += mid_book_notice();
  }
  return book;
}

const std::vector<std::string> directory = {"第1章 起", "第2章 承", "第3章 转", "第4章 合"};

TEST(SavedTextBook, ANewBookLacksChaptersOnlyWhenItHoldsFewerOrMissesATitle) {
  struct case_row {
    const char* what;
    std::vector<std::string> saved, fresh;
    bool lacks;
  };
  // Rows with equal chapter counts depend on the titles: in the later start past new chapters,
  // both books hold two, and only the missing "第1章 起" decides.
  const std::vector<case_row> cases = {
      {"the same chapters, the notice elsewhere", directory, directory, false},
      {"one chapter more", {"第1章 起", "第2章 承", "第3章 转"}, directory, false},
      {"a later start", directory, {"第3章 转", "第4章 合"}, true},
      {"a later start past new chapters", {"第1章 起", "第2章 承"}, {"第2章 承", "第3章 转"}, true},
      {"a chapter whose title the directory no longer lists",
       {"第1章 起", "旧的一章", "第2章 承"},
       {"第1章 起", "第2章 承"},
       true},
      {"one of two chapters of the same title",
       {"请假条", "第1章 起", "请假条"},
       {"请假条", "第1章 起", "第2章 承"},
       true},
      {"nothing but the preamble", directory, {}, true},
      {"a saved book of the preamble alone", {}, {"第1章 起"}, false},
  };
  std::vector<std::string> titles = directory;
  // Only listed titles are tallied. Without "请假条" here, its row would compare three chapters with
  // three and miss that two of that title became one.
  titles.insert(titles.end(), {"请假条", "旧的一章"});
  for (const char* encoding : {"utf-8", "gb18030", "big5", "utf-16", "utf-32-be"}) {
    for (const case_row& c : cases) {
      SCOPED_TRACE(std::string(encoding) + ": " + c.what);
      const std::string saved = encode_text(text_book(c.saved, 0), encoding);
      // The notice stands after the first chapter in the saved book but after index 2 of four
      // here, so its place must not affect the result.
      const std::string fresh = encode_text(text_book(c.fresh, c.fresh.size() / 2), encoding);
      EXPECT_EQ(lacks_chapters(text_book_chapters(saved, encoding, titles),
                               text_book_chapters(fresh, encoding, titles)),
                c.lacks);
    }
  }
}

TEST(BesidePath, NamesWhatTheNewBookIs) {
  struct case_row {
    beside_reason reason;
    std::size_t number;
    const char* name;
  };
  for (const case_row& c : std::vector<case_row>{
           {beside_reason::later_start, 3, "书（第3章起）.txt"},
           {beside_reason::fewer_listed, 12, "书（共12章）.txt"},
           {beside_reason::skipped, 0, "书（未完成）.txt"},
       })
    EXPECT_EQ(beside_path(fs::path("lib") / to_path("书.txt"), beside_mark(c.reason, c.number)),
              fs::path("lib") / to_path(c.name));
  // A name the reader chose at the longest a file system takes: the stem is cut for the mark.
  const std::string long_stem(max_file_name_bytes - 4, 'a');
  // The uncut name already fills the limit exactly, so any mark forces the stem to shrink.
  const fs::path cut =
      beside_path(to_path(long_stem + ".txt"), beside_mark(beside_reason::later_start, 100));
  EXPECT_LE(path_string(cut.filename()).size(), max_file_name_bytes);
  EXPECT_TRUE(path_string(cut.filename()).ends_with("（第100章起）.txt"));
}

}  // namespace
}  // namespace qorel
