#include "modes/encoded_book.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modes/book_text.h"
#include "platform/digest.h"
#include "scratch_folder.h"

namespace qorel {
namespace {

const std::vector<std::string> titles = {"第1章 起", "第2章 承", "第3章 转"};

// A book as a download adds it: the preamble, then one piece per chapter, the notice after the
// second, blank lines inside the chapters; characters GBK lacks in one of them.
std::vector<std::string> book_pieces() {
  std::vector<std::string> pieces = {"书名：书\n简介：\n"};
  for (std::size_t i = 0; i < titles.size(); ++i) {
    std::string piece = "\n\n\n" + titles[i] + "\n\n第一段\n\n\n\n第二段";
    // A line break at the end of a chapter makes the notice's line a heading, but for its removal.
    if (i == 1) piece += "한국어\n" + mid_book_notice();
    pieces.push_back(piece);
  }
  return pieces;
}

bool same_chapters(const held_chapters& a, const held_chapters& b) {
  return a.count == b.count && a.titles == b.titles;
}

// What the download holds is the book encoded at once, written in pieces; its chapters are
// counted in the saved book's encoding, the same one or another.
TEST(EncodedBook, HoldsTheBookEncodedAtOnceAndCountsItsChaptersInTheSavedBooksEncoding) {
  const testing::scratch_folder scratch("encoded-book");
  std::string whole;
  for (const std::string& piece : book_pieces()) whole += piece;
  for (const char* encoding : {"utf-8", "gbk", "utf-16", "iso2022_kr"}) {
    for (const char* saved_in : {"utf-8", "gbk", "utf-32-be"}) {
      SCOPED_TRACE(std::string(encoding) + ", saved in " + saved_in);
      encoded_book book(encoding);
      book.count_chapters(saved_in, titles);
      for (const std::string& piece : book_pieces()) book.add(piece);
      book.finish();
      book.finish();
      book.add("nothing after the end");
      const encoded_text expected = encode_counted(whole, encoding);
      const fs::path path = scratch.path() / "book.txt";
      book.write_to(path);
      EXPECT_EQ(read_file(path), expected.bytes);
      EXPECT_EQ(book.size(), expected.bytes.size());
      EXPECT_EQ(book.dropped(), expected.dropped);
      sha256_hasher digest;
      digest.update(expected.bytes);
      EXPECT_EQ(book.sha256_hex(), digest.finish_hex());
      const held_chapters counted = book.counted_chapters();
      EXPECT_TRUE(same_chapters(
          counted, text_book_chapters(encode_text(whole, saved_in), saved_in, titles)));
      // The second paragraph of each chapter follows three blank lines: a heading too.
      EXPECT_EQ(counted.count, 6u);
      EXPECT_EQ(counted.titles.size(), 3u);
    }
  }
}

// The chapters of a book that goes by in pieces are those of the book at once, wherever it is
// cut: inside a character, a line break of UTF-16 or UTF-32, the notice.
TEST(TextChapterCounter, CountsTheSameChaptersWhereverThePiecesAreCut) {
  std::string whole;
  for (const std::string& piece : book_pieces()) whole += piece;
  for (const char* encoding : {"utf-8", "gb18030", "utf-16", "utf-32-be"}) {
    const std::string bytes = encode_text(whole, encoding);
    const held_chapters at_once = text_book_chapters(bytes, encoding, titles);
    ASSERT_EQ(at_once.titles.size(), 3u) << encoding;
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
      text_chapter_counter counter(encoding, titles);
      const std::string_view view(bytes);
      const std::size_t second = std::min(bytes.size(), cut + 7);
      counter.add(view.substr(0, cut));
      counter.add(view.substr(cut, second - cut));
      counter.add(view.substr(second));
      ASSERT_TRUE(same_chapters(counter.finish(), at_once)) << encoding << " cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace qorel
