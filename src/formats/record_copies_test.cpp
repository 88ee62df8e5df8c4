/*
 * Checks which update record belongs to which copy of a single title, using real files in a
 * scratch folder. The fixture writes books and records in today's layout and in the older one
 * without a path. Two tests run tables of cases: each row starts from emptied folders, arranges
 * its files, and compares the chosen record with a path computed only afterwards. The remaining
 * tests cover how record names are formed, how a book's path survives in its record, and which
 * other books a failed lookup reports.
 */
#include "formats/record_copies.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "platform/files.h"
#include "scratch_folder.h"

namespace qorel {
namespace {

// Both record helpers write this same address and the same chapter id, so only the path and the
// digest can tell one copy's record from another's.
constexpr const char* page = "http://site/page/7001";

// A data folder and two folders that each hold a copy of the title "书".
class RecordCopies : public ::testing::Test {
 protected:
  RecordCopies() {
    fs::create_directories(data_);
    fs::create_directories(a_.parent_path());
    fs::create_directories(b_.parent_path());
  }

  // The book at `path` with `text`, and a record for it at `record` naming it.
  void book_with_record(const fs::path& path, const std::string& text, const fs::path& record,
                        const std::string& encoding = "utf-8") {
    // The book has to be on disk first, because write_update_record reads it to compute the digest
    // it stores.
    write_bytes(path, text);
    write_update_record(record, page, std::string("8001"), encoding, path);
  }
  // A record as versions before this one wrote it: five lines, or four without the digest.
  void earlier_record(const fs::path& record, const std::string& text, bool with_digest = true) {
    // file_sha256 takes a path, so the text goes through a helper file. It lies outside data_, and
    // the record can thus describe a text that exists nowhere as a book.
    const fs::path scratch = scratch_.path() / "digest.txt";
    write_bytes(scratch, text);
    // Neither form has a path line, so such a record can be tied to a book by its digest at best;
    // with four lines even that is absent.
    write_text(record, std::string("2024-01-02 03:04:05\n") + page + "\n8001\nutf-8" +
                           (with_digest ? "\n" + file_sha256(scratch) : ""));
  }
  fs::path copy_of(const fs::path& book) const { return copy_record_path(first_, book); }
  // Gives an empty path when the record has no readable path line.
  static fs::path named(const fs::path& record) {
    const std::optional<fs::path> book = read_update_record(record).book_path;
    return book ? *book : fs::path();
  }

 private:
  // Declared before the paths below because members are initialised in declaration order and those
  // paths start from this folder.
  testing::scratch_folder scratch_{"copies"};

 protected:
  const fs::path data_ = scratch_.path() / "qorel_data";
  const fs::path a_ = scratch_.path() / to_path("甲/书.txt");
  // The blank and the percent sign are bytes the path line must escape, as %20 and %25, just like
  // the Chinese characters.
  const fs::path b_ = scratch_.path() / to_path("乙 书库%/书.txt");
  const fs::path first_ = data_ / to_path("书.upd");
};

TEST_F(RecordCopies, ACopysRecordIsNamedAfterTheFirstAndItsBooksPath) {
  const std::string name = path_string(copy_of(b_).filename());
  EXPECT_TRUE(std::regex_match(name, std::regex("书~[0-9a-f]{8}\\.upd"))) << name;
  // The extra "." names the same file, so the mark must come from the normalised path, not from
  // its spelling.
  EXPECT_EQ(copy_of(b_), copy_record_path(first_, b_.parent_path() / "." / to_path("书.txt")));
  // Both books have the same file name; only their folders can make the marks differ.
  EXPECT_NE(copy_of(b_), copy_of(a_));
  EXPECT_NE(copy_of(b_), copy_record_path(first_, b_, 1));

  // A title at the longest name keeps its mark whole, and room for the pending record.
  const fs::path long_first = data_ / to_path(fit_file_name(std::string(300, 'x'), ".upd"));
  const std::string long_name = path_string(copy_record_path(long_first, b_).filename());
  EXPECT_TRUE(std::regex_search(long_name, std::regex("…~[0-9a-f]{8}\\.upd$"))) << long_name;
  // pending_record_path adds its eight-byte suffix unchanged only if the result still fits the
  // limit; otherwise it shortens the name.
  EXPECT_LE(long_name.size() + std::string_view(".pending").size(), max_file_name_bytes);
}

TEST_F(RecordCopies, ARecordNamesItsBookThroughBlanksPercentSignsAndChinese) {
  book_with_record(b_, "乙", first_);
  EXPECT_EQ(named(first_), fs::absolute(b_).lexically_normal());
  EXPECT_TRUE(record_names_book(read_update_record(first_), b_));
  EXPECT_FALSE(record_names_book(read_update_record(first_), a_));
  // The path line is ASCII, whatever the system's text encoding.
  const std::string text = read_file(first_);
  // Without options the path is the last thing written and no newline follows it, so the text
  // after the final newline is the whole path line.
  const std::string last_line = text.substr(text.find_last_of('\n') + 1);
  for (const char c : last_line) EXPECT_TRUE(c > 0x20 && c < 0x7F) << last_line;
}

// Which record a download at a book's path writes.
TEST_F(RecordCopies, ADownloadWritesTheRecordOfItsOwnCopy) {
  struct download_case {
    const char* name;
    std::function<void()> arrange;
    fs::path book;
    std::function<fs::path()> expected;
  };
  // The first record is expected when it is absent, unreadable (two lines, where four are the
  // minimum), names this book, or can be matched to the older book lying here. Otherwise the
  // copy's own record is.
  const download_case cases[] = {
      {"no record yet", [] {}, a_, [&] { return first_; }},
      {"again into the same place", [&] { book_with_record(a_, "甲", first_); }, a_,
       [&] { return first_; }},
      {"a second copy elsewhere", [&] { book_with_record(a_, "甲", first_); }, b_,
       [&] { return copy_of(b_); }},
      {"the second copy again",
       [&] {
         book_with_record(a_, "甲", first_);
         book_with_record(b_, "乙", copy_of(b_));
       },
       b_, [&] { return copy_of(b_); }},
      {"an earlier version's record of the book that lies here",
       [&] {
         write_bytes(a_, "甲");
         earlier_record(first_, "甲");
       },
       a_, [&] { return first_; }},
      {"an earlier version's four lines, the book lies here",
       [&] {
         write_bytes(a_, "甲");
         earlier_record(first_, "甲", false);
       },
       a_, [&] { return first_; }},
      {"an earlier version's record, no book here", [&] { earlier_record(first_, "甲"); }, b_,
       [&] { return copy_of(b_); }},
      {"an earlier version's record of another text here",
       [&] {
         // The digest of the older record belongs to a different text, so the book lying here
         // cannot claim it.
         write_bytes(b_, "乙");
         earlier_record(first_, "甲");
       },
       b_, [&] { return copy_of(b_); }},
      {"the first copy's book is gone (a moved book may hold the record)",
       [&] {
         book_with_record(a_, "甲", first_);
         fs::remove(a_);
       },
       b_, [&] { return copy_of(b_); }},
      {"a record that cannot be read is replaced as always", [&] { write_text(first_, "t\nu\n"); },
       b_, [&] { return first_; }},
      {"a download killed before its record",
       [&] { write_text(pending_record_path(first_), "pending\n"); }, b_, [&] { return first_; }},
  };
  for (const download_case& c : cases) {
    // Rows share one fixture, so a record or book left by the previous row would decide this one.
    fs::remove_all(data_);
    fs::create_directories(data_);
    fs::remove(a_);
    fs::remove(b_);
    c.arrange();
    EXPECT_EQ(own_record_path(first_, c.book), c.expected()) << c.name;
    // Title and file name both lead to first_ here, so the full route must agree with the direct
    // call above.
    EXPECT_EQ(download_record_path(data_, "书", c.book), c.expected()) << c.name;
  }
}

// Which record an update of a book takes, and what it makes of it.
TEST_F(RecordCopies, AnUpdateFindsItsBooksRecordByPathThenByDigest) {
  struct lookup_case {
    const char* name;
    std::function<void()> arrange;
    fs::path book;
    record_match match;
    std::function<fs::path()> found;
    std::function<fs::path()> taken;  // the record the update then uses
  };
  // A place a book is moved away from, leaving its record naming a path where nothing lies.
  const fs::path gone = a_.parent_path() / to_path("不在了/书.txt");
  const auto first = [&] { return first_; };
  const lookup_case cases[] = {
      {"no record of the title", [] {}, a_, record_match::none, first, first},
      {"the first copy by its path",
       [&] {
         book_with_record(a_, "甲", first_);
         book_with_record(b_, "乙", copy_of(b_), "gb18030");
       },
       a_, record_match::own, first, first},
      {"the second copy by its path",
       [&] {
         book_with_record(a_, "甲", first_);
         book_with_record(b_, "乙", copy_of(b_), "gb18030");
       },
       b_, record_match::own, [&] { return copy_of(b_); }, [&] { return copy_of(b_); }},
      {"a copy the reader changed keeps its record",
       [&] {
         book_with_record(a_, "甲", first_);
         book_with_record(b_, "乙", copy_of(b_));
         // The added text changes the digest, so only the path can still find this record.
         append_bytes(b_, "笔记");
       },
       b_, record_match::own, [&] { return copy_of(b_); }, [&] { return copy_of(b_); }},
      {"a moved book by its digest",
       [&] {
         book_with_record(gone, "乙", first_);
         fs::rename(gone, b_);
       },
       b_, record_match::moved, first, first},
      {"an earlier version's record by its digest",
       [&] {
         write_bytes(b_, "乙");
         earlier_record(first_, "乙");
       },
       b_, record_match::moved, first, first},
      {"an earlier version's record, the book changed",
       [&] {
         write_bytes(b_, "乙笔记");
         earlier_record(first_, "乙");
       },
       b_, record_match::guessed, first, first},
      {"a book copied from another copy that is still there",
       [&] {
         book_with_record(a_, "甲", first_);
         write_bytes(b_, "甲");
       },
       b_, record_match::copied, first, [&] { return copy_of(b_); }},
      {"a copy copied back over its first copy",
       [&] {
         book_with_record(a_, "甲", first_);
         book_with_record(b_, "甲乙", copy_of(b_));
         // first_ still names a_, but the new text has the digest stored for b_. The lookup
         // therefore returns b_'s record, while the update goes on with first_.
         write_bytes(a_, "甲乙");
       },
       a_, record_match::copied, [&] { return copy_of(b_); }, first},
      {"a book the reader renamed, by its digest under its old title",
       [&] {
         book_with_record(gone, "乙", data_ / to_path("旧名.upd"));
         fs::rename(gone, b_);
       },
       b_, record_match::renamed, [&] { return data_ / to_path("旧名.upd"); }, first},
      {"every record is another copy's that is still there",
       [&] {
         book_with_record(a_, "甲", first_);
         write_bytes(b_, "丙");
       },
       b_, record_match::other_copies, first, first},
      {"a download of this book killed before its record",
       [&] {
         write_bytes(b_, "乙");
         // Only the pending record exists for this copy, yet its path already counts as the book's
         // own.
         write_text(pending_record_path(copy_of(b_)), "pending\n");
         book_with_record(a_, "甲", first_);
       },
       b_, record_match::own, [&] { return copy_of(b_); }, [&] { return copy_of(b_); }},
  };
  for (const lookup_case& c : cases) {
    fs::remove_all(data_);
    fs::create_directories(data_);
    fs::remove_all(gone.parent_path());
    fs::create_directories(gone.parent_path());
    fs::remove(a_);
    fs::remove(b_);
    c.arrange();
    // Kept only when a_ is a different copy; when a_ is the book itself, first_ is the record
    // being taken over.
    const std::string other_text = fs::exists(a_) && c.book != a_ ? read_file(first_) : "";
    const record_lookup lookup = find_book_record(first_, c.book);
    EXPECT_EQ(lookup.match, c.match) << c.name;
    EXPECT_EQ(lookup.record, c.found()) << c.name;
    // These two results offer no record to take, so their last column is not used.
    if (c.match == record_match::none || c.match == record_match::other_copies) continue;
    const fs::path taken = take_record_for_book(lookup, first_, c.book);
    EXPECT_EQ(taken, c.taken()) << c.name;
    // In these cases the taken record must now name this book and hold its current digest. An own
    // record is left out, since a book the reader changed no longer fits its stored digest.
    if (c.match == record_match::moved || c.match == record_match::copied ||
        c.match == record_match::renamed) {
      const update_record record = read_update_record(taken);
      EXPECT_TRUE(record_names_book(record, c.book)) << c.name;
      EXPECT_EQ(record.save_sha256, file_sha256(c.book)) << c.name;
    }
    // The other copy's record is untouched.
    if (c.match == record_match::copied && !other_text.empty())
      EXPECT_EQ(read_file(first_), other_text) << c.name;
  }
}

TEST_F(RecordCopies, RecordsOfOtherCopiesAreNamedWhenNoneIsTheBooks) {
  book_with_record(a_, "甲", first_);
  write_bytes(b_, "乙");
  const record_lookup lookup = find_book_record(first_, b_);
  ASSERT_EQ(lookup.match, record_match::other_copies);
  // Stops the test here on a mismatch, because the next line indexes the list.
  ASSERT_EQ(lookup.other_books.size(), 1u);
  EXPECT_EQ(lookup.other_books[0], fs::absolute(a_).lexically_normal());
}

}  // namespace
}  // namespace qorel
