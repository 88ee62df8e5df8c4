#include "store/chapter_store.h"

#include <gtest/gtest.h>

#include "scratch_folder.h"

namespace qorel {
namespace {

using namespace std::chrono_literals;

class ChapterStore : public ::testing::Test {
 protected:
  // An entry of `bytes` bytes for book `book`, last written at `when`.
  fs::path entry_written_at(const std::string& book, const std::string& chapter, std::size_t bytes,
                            fs::file_time_type when) {
    // The time is set after `keep`, since writing the entry stamps it with the present. The call
    // throws when the file is missing, so an entry that was not stored ends the test here.
    chapter_store store(folder_, book, 1 << 20);
    store.keep(chapter, std::string(bytes, 'x'));
    fs::path entry = folder_ / book / entry_file_name(chapter);
    fs::last_write_time(entry, when);
    return entry;
  }

  // Looks for the book's folder, not its entries: a folder left behind empty still counts as
  // present.
  bool has_book(const std::string& book) const { return fs::exists(folder_ / book); }

  const fs::file_time_type now_ = fs::file_time_type::clock::now();
  // Must stand before `folder_`, which is initialised from it in declaration order.
  testing::scratch_folder scratch_{"chapter-store"};
  fs::path folder_ = scratch_.path();
};

TEST_F(ChapterStore, KeepsContentUntilTheBookIsSavedCompleteButNotAfterASkip) {
  chapter_store store(folder_, "7001", 1 << 20);
  EXPECT_EQ(store.find("8001"), std::nullopt);
  const std::string content = "<html><article><p>第一段</p>\n<p>二</p></article></html>";
  store.keep("8001", content);
  // A second store with a budget of 0 finds the entry: reading uses no budget and depends on
  // nothing the writer holds in memory.
  EXPECT_EQ(chapter_store(folder_, "7001", 0).find("8001"), content);

  store.note_skipped();
  store.finish();
  EXPECT_EQ(store.find("8001"), content) << "a skipped chapter keeps the store";

  // The skip was noted in the first object only. A new store of the same book starts as complete,
  // so its `finish` removes the folder.
  chapter_store complete(folder_, "7001", 1 << 20);
  complete.finish();
  EXPECT_FALSE(has_book("7001"));
}

TEST_F(ChapterStore, ADamagedEntryIsDiscardedAndGivesNothing) {
  // Each case breaks one rule. "cut short" promises 20 bytes and holds 12; "not UTF-8" has the
  // right length of 4, so only its encoding can give it away (0xC3 needs a continuation byte,
  // which 0x28 is not).
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut short", "qorel-chapter 7001 8001 20\n<article>abc"},
      {"longer than it says", "qorel-chapter 7001 8001 2\nabc"},
      {"not UTF-8", "qorel-chapter 7001 8001 4\nab\xC3\x28"},
      {"no header", "<article>abc</article>"},
      {"length not a number", "qorel-chapter 7001 8001 x3\nabc"},
      {"no length", "qorel-chapter 7001 8001\nabc"},
      {"empty", ""},
      // Whole, but not made for this book's chapter 8001: never shown in its place.
      {"another book's", entry_bytes("7002", "8001", "<article>abc</article>")},
      {"another chapter's", entry_bytes("7001", "8002", "<article>abc</article>")},
      {"without ids (an earlier version's)", "qorel-chapter 3\nabc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(folder_ / "7001");
    const fs::path entry = folder_ / "7001" / entry_file_name("8001");
    write_bytes(entry, c.bytes);
    EXPECT_EQ(chapter_store(folder_, "7001", 1 << 20).find("8001"), std::nullopt);
    EXPECT_FALSE(fs::exists(entry));
  }
}

TEST_F(ChapterStore, StoresNothingBeyondItsByteBudgetOrUnderANameThatIsNoId) {
  chapter_store store(folder_, "7001", 40);
  store.keep("8001", std::string(10, 'a'));  // 10 bytes and a header of 27
  // The first entry took 37 of the 40 bytes; this one needs 37 more and only 3 are left.
  store.keep("8002", std::string(10, 'b'));  // would pass the 40 bytes
  store.keep("../8003", "c");
  EXPECT_TRUE(store.find("8001").has_value());
  EXPECT_EQ(store.find("8002"), std::nullopt);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "7001"), fs::directory_iterator{}), 1);
  // "../8003" would resolve to a file beside the book's folder, so the parent is counted too.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 1);
}

TEST_F(ChapterStore, TidyingRemovesTemporariesAKilledWriterLeftAndNothingElse) {
  entry_written_at("7001", "8001", 10, now_);
  write_bytes(folder_ / "7001" / "8002.chapter.tmp-123456", "qorel-chapter 9\nhal");
  write_bytes(folder_ / "7001" / "notes.txt", "not ours to judge");
  tidy_chapter_store(folder_, now_);
  EXPECT_FALSE(fs::exists(folder_ / "7001" / "8002.chapter.tmp-123456"));
  EXPECT_TRUE(fs::exists(folder_ / "7001" / "notes.txt"));
  EXPECT_TRUE(chapter_store(folder_, "7001", 0).find("8001").has_value());
}

TEST_F(ChapterStore, ABookUnusedForMoreThanSevenDaysGoesAtStartUnlessItIsBeingDownloaded) {
  entry_written_at("1", "1", 10, now_ - 8 * 24h);
  entry_written_at("2", "1", 10, now_ - 8 * 24h);
  entry_written_at("2", "2", 10, now_ - 1h);  // its newest entry counts
  entry_written_at("3", "1", 10, now_ - 6 * 24h);
  entry_written_at("4", "1", 10, now_ - 30 * 24h);
  tidy_chapter_store(folder_, now_, {}, "4");
  EXPECT_FALSE(has_book("1"));
  EXPECT_TRUE(has_book("2"));
  EXPECT_TRUE(has_book("3"));
  EXPECT_TRUE(has_book("4"));

  // The same books a week later, by the injected clock.
  tidy_chapter_store(folder_, now_ + 7 * 24h);
  // Its newest entry is now seven days and one hour old, just past the limit.
  EXPECT_FALSE(has_book("2"));
  EXPECT_FALSE(has_book("3"));
  EXPECT_FALSE(has_book("4"));
}

TEST_F(ChapterStore, OverTheSizeLimitTheOldestBooksGoFirst) {
  // Each book holds one entry of 100 bytes and a 22-byte header.
  entry_written_at("1", "1", 100, now_ - 3h);
  entry_written_at("2", "1", 100, now_ - 5h);  // oldest, but being downloaded
  entry_written_at("3", "1", 100, now_ - 4h);
  entry_written_at("4", "1", 100, now_ - 1h);
  store_limits limits;
  // Room for two of the four books: 488 bytes shrink to 366 without book 3, then to exactly 244
  // without book 1, which is within the limit, so book 4 stays.
  limits.max_bytes = std::uintmax_t{2} * 122;
  tidy_chapter_store(folder_, now_, limits, "2");
  EXPECT_TRUE(has_book("2"));
  EXPECT_FALSE(has_book("3"));
  EXPECT_FALSE(has_book("1"));
  EXPECT_TRUE(has_book("4"));
}

TEST_F(ChapterStore, NoTidyingRemovesTheStoreOfADownloadUnderWayInAnotherRun) {
  store_limits small;
  small.max_bytes = 1;
  const struct {
    const char* why;
    fs::file_time_type now;
    store_limits limits;
  } cases[] = {
      {"unused for a month", now_ + 30 * 24h, {}},
      {"over the size limit", now_, small},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    entry_written_at("1", "1", 10, now_);
    entry_written_at("2", "1", 10, now_);
    {
      // Another run's download of book 2, which may still take its chapters from the store.
      std::optional<chapter_store> download = open_chapter_store(folder_, "2");
      tidy_chapter_store(folder_, c.now, c.limits);
      EXPECT_FALSE(has_book("1"));
      EXPECT_TRUE(download->find("1").has_value());
    }
    tidy_chapter_store(folder_, c.now, c.limits);
    EXPECT_FALSE(has_book("2"));
    // Nothing of the removed stores stays behind, their lock files included.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 0);
  }
}

TEST_F(ChapterStore, ABookSavedCompleteLeavesItsStoreToAnotherDownloadOfTheBook) {
  std::optional<chapter_store> first = open_chapter_store(folder_, "7001");
  std::optional<chapter_store> second = open_chapter_store(folder_, "7001");
  first->keep("8001", "<article>一</article>");
  first->finish();
  EXPECT_EQ(second->find("8001"), "<article>一</article>");
  second->finish();
  EXPECT_FALSE(has_book("7001"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 0);
}

TEST_F(ChapterStore, OpensNoStoreWithoutAStoreFolderOrForABookIdThatIsNotDigits) {
  EXPECT_FALSE(open_chapter_store(fs::path{}, "7001").has_value());
  EXPECT_FALSE(open_chapter_store(folder_, "../7001").has_value());
  // An empty id would name the store folder itself.
  EXPECT_FALSE(open_chapter_store(folder_, "").has_value());
  ASSERT_TRUE(open_chapter_store(folder_, "7001").has_value());

  // The budget of a new book is what the other books leave of the limit.
  entry_written_at("1", "1", 100, now_);
  store_limits limits;
  limits.max_bytes = 170;  // 48 bytes left; an entry's header here takes 27
  // Opened after book 1 is written, as the budget is fixed here. 40 bytes need 67 with their
  // header and are refused; 10 need 37 and fit, so the refusal used up nothing.
  std::optional<chapter_store> book = open_chapter_store(folder_, "7001", limits);
  book->keep("8001", std::string(40, 'a'));
  EXPECT_EQ(book->find("8001"), std::nullopt);
  book->keep("8001", std::string(10, 'a'));
  EXPECT_TRUE(book->find("8001").has_value());
}

}  // namespace
}  // namespace qorel
