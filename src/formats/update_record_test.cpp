/*
 * Update records are tested from both sides here: written by the program and compared with the
 * exact text expected, and made by hand as raw bytes and given to the reader. The fixture puts the
 * files of a test in its scratch folder, and tests that write a record usually make the book
 * first, because the writer takes the digest from the book on disk. Tables of cases run through
 * one loop, with the case's name or bytes printed on failure.
 */
#include "formats/update_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>

#include "platform/files.h"
#include "scratch_folder.h"

namespace qorel {
namespace {

class UpdateRecord : public ::testing::Test {
 protected:
  // The loops below call this again with the same name, so they count on the new bytes replacing
  // the old ones.
  fs::path file(const std::string& name, std::string_view bytes) {
    fs::path path = scratch_ / name;
    write_bytes(path, bytes);
    return path;
  }

 private:
  testing::scratch_folder scratch_{"record"};

 protected:
  // Bound to what `scratch_.path()` returns, so `scratch_` has to stay declared above it: members
  // are initialised in the order of their declaration.
  const fs::path& folder_ = scratch_.path();
};

TEST_F(UpdateRecord, DigestMatchesKnownVectors) {
  struct vector_case {
    std::string bytes;
    std::string digest;
  };
  // The million bytes make 244 full pieces of 4096 (999424 bytes) and a last one of 576, so a
  // digest that dropped or padded the short piece would differ.
  const vector_case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // Longer than one 4096-byte piece, and not a multiple of it.
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file_sha256(file("book.txt", c.bytes)), c.digest) << c.bytes.size() << " bytes";
  }
  // A missing book is a `file_error`, while a missing record, tested further down, is a
  // `record_error`.
  EXPECT_THROW(file_sha256(folder_ / "missing.txt"), file_error);
}

// The five lines every version reads, then the book's path, percent-encoded beyond ASCII.
TEST_F(UpdateRecord, WritesFiveLinesWithTheDigestOfTheBookOnDiskThenTheBooksPath) {
  // The book holds "abc", so its digest is the known one from the test above and can stand in the
  // pattern as text.
  const fs::path book = file("书.txt", "abc");
  const fs::path record = folder_ / to_path("书.upd");
  write_update_record(record, "http://site/page/123", "456", "gb2312", book);

  const std::string text = read_file(record);
  std::string expected_break(platform_line_break());
  // The time is the moment of writing, so only its shape is matched. The class from space to tilde
  // admits printable ASCII alone, and 书 must appear as its three UTF-8 bytes, E4 B9 A6.
  // `regex_match` takes the whole text, so a line break after the path would fail.
  const std::regex form("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}" + expected_break +
                        "http://site/page/123" + expected_break + "456" + expected_break +
                        "gb2312" + expected_break +
                        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" +
                        expected_break + "[ -~]*%E4%B9%A6\\.txt");
  EXPECT_TRUE(std::regex_match(text, form)) << text;

  const update_record read = read_update_record(record);
  EXPECT_EQ(read.url, "http://site/page/123");
  EXPECT_EQ(read.last_chapter_id, "456");
  EXPECT_EQ(read.encoding, "gb2312");
  EXPECT_EQ(read.save_sha256, file_sha256(book));
  // The path comes back absolute and normalised, whatever form the caller gave.
  EXPECT_EQ(read.book_path, fs::absolute(book).lexically_normal());
  EXPECT_FALSE(read.damaged);
  EXPECT_FALSE(read.older);
}

TEST_F(UpdateRecord, AbsentChapterIsWrittenAsNoneAndReadAsDamaged) {
  const fs::path book = file("book.txt", "preamble only");
  const fs::path record = folder_ / "book.upd";
  write_update_record(record, "http://site/page/1", std::nullopt, "utf-8", book);
  const update_record read = read_update_record(record);
  EXPECT_EQ(read.last_chapter_id, "None");
  EXPECT_TRUE(read.damaged);
}

TEST_F(UpdateRecord, ReadsRecordsOfEveryLineForm) {
  struct form_case {
    const char* name;
    std::string bytes;
    std::string chapter;
    std::optional<std::string> digest;
    bool older;
  };
  // The case with blanks mixes both line breaks and puts spaces or tabs around the values, which
  // the reader has to trim. In the case with extra lines, "more" stands where the book's path
  // would, and the first five values must still come out right. A break after the fourth line must
  // not count as an empty fifth one, or the digest would be "" and `older` false.
  const form_case cases[] = {
      {"LF", "2024-01-02 03:04:05\nu\n77\nutf-8\nabcd", "77", "abcd", false},
      {"CR LF", "2024-01-02 03:04:05\r\nu\r\n77\r\nutf-8\r\nabcd", "77", "abcd", false},
      {"blanks and tabs", " 2024-01-02 03:04:05 \n\tu \n 77\t\r\nutf-8 \r\n abcd \r\n", "77",
       "abcd", false},
      {"extra lines ignored", "t\nu\n77\nutf-8\nabcd\nmore\n", "77", "abcd", false},
      {"four lines", "t\nu\n77\nutf-8", "77", std::nullopt, true},
      {"four lines, trailing break", "t\r\nu\r\n77\r\nutf-8\r\n", "77", std::nullopt, true},
  };
  for (const auto& c : cases) {
    const update_record read = read_update_record(file("r.upd", c.bytes));
    EXPECT_EQ(read.url, "u") << c.name;
    EXPECT_EQ(read.last_chapter_id, c.chapter) << c.name;
    EXPECT_EQ(read.encoding, "utf-8") << c.name;
    EXPECT_EQ(read.save_sha256, c.digest) << c.name;
    EXPECT_EQ(read.older, c.older) << c.name;
    EXPECT_FALSE(read.damaged) << c.name;
  }
  // The time is handed back as text and not parsed: "t" is accepted.
  EXPECT_EQ(read_update_record(file("r.upd", "t\nu\n77\nutf-8\nabcd")).last_update_time, "t");
}

TEST_F(UpdateRecord, ShortOrUnreadableRecordsAreReported) {
  // Three lines are one too few, and the break that ends the last case does not make a fourth.
  for (const std::string bytes : {"", "t\nu\n77", "t\r\nu\r\n77\r\n"}) {
    EXPECT_THROW(read_update_record(file("r.upd", bytes)), record_error) << bytes;
  }
  EXPECT_THROW(read_update_record(folder_ / "missing.upd"), record_error);
}

// A book's options are a seventh line, written only when one is set: the record of a book
// without options is the six lines of earlier versions, byte for byte.
TEST_F(UpdateRecord, OptionsAreASeventhLineOnlyWhenSetAndReadBack) {
  const fs::path book = file("book.txt", "abc");
  const fs::path plain = folder_ / "plain.upd";
  write_update_record(plain, "http://site/page/1", "7", "utf-8", book);
  const fs::path with = folder_ / "with.upd";
  // The second pair holds a space, "&" and "=", which would break the line apart if written
  // plainly, so they become %20, %26 and %3D. It is written before "convert" although it is given
  // after it here.
  const recorded_options options = {{"convert", "s2t"}, {"a b", "x&y=z"}};
  write_update_record(with, "http://site/page/1", "7", "utf-8", book, options);

  const std::string plain_text = read_file(plain);
  const std::string with_text = read_file(with);
  // Five breaks separate six lines, with none after the last. A CR LF break also holds one '\n',
  // so the count is the same on each platform.
  EXPECT_EQ(std::count(plain_text.begin(), plain_text.end(), '\n'), 5) << plain_text;
  // Both records were written within a second or two; everything after the time agrees.
  const std::string line_break(platform_line_break());
  const std::string plain_rest = plain_text.substr(plain_text.find(line_break));
  EXPECT_EQ(with_text.substr(with_text.find(line_break)),
            plain_rest + line_break + "options:a%20b=x%26y%3Dz&convert=s2t");

  EXPECT_TRUE(read_update_record(plain).options.empty());
  EXPECT_EQ(read_update_record(with).options, options);
  EXPECT_EQ(options_of_record(with), options);
  // Where `read_update_record` throws for a missing record, this gives empty options.
  EXPECT_TRUE(options_of_record(folder_ / "missing.upd").empty());
  // A record rewritten for a moved book keeps them.
  write_record_for_book(plain, read_update_record(with), book);
  // The record at `plain` had no options before, so these can only come from the record passed in,
  // not from the file it replaced.
  EXPECT_EQ(read_update_record(plain).options, options);
}

TEST_F(UpdateRecord, ASeventhLineIsReadAsOptionsOnlyWhenItIsOne) {
  struct line_case {
    const char* name;
    std::string line;
    std::optional<recorded_options> options;  // nothing: the record cannot be read
  };
  // "convert=" is a pair with an empty value, but "convert" without "=" is no pair at all. Once
  // the prefix is there, one bad pair makes the whole record unreadable, even beside good ones.
  const line_case cases[] = {
      {"a line the reader added", "my note", recorded_options{}},
      {"no options", "options:", recorded_options{}},
      {"one option", "options:convert=t2s", recorded_options{{"convert", "t2s"}}},
      {"empty value", "options:convert=", recorded_options{{"convert", ""}}},
      {"two options", "options:a=1&b=2", recorded_options{{"a", "1"}, {"b", "2"}}},
      {"no value", "options:convert", std::nullopt},
      {"no name", "options:=s2t", std::nullopt},
      {"an empty pair", "options:a=1&&b=2", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Six lines come first so that the case's line is the seventh, the place where options are
    // looked for.
    const fs::path record = file("r.upd", "t\nu\n77\nutf-8\nabcd\n/book.txt\n" + c.line + "\n");
    if (c.options)
      EXPECT_EQ(read_update_record(record).options, *c.options);
    else
      EXPECT_THROW(read_update_record(record), record_error);
  }
}

}  // namespace
}  // namespace qorel
