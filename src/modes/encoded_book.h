#pragma once
// A text book as a download makes it: encoded as its pieces arrive and held in blocks of its own
// encoding, so that a long book is in memory once, at its size on disk, and written in pieces.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/encode.h"
#include "modes/saved_book.h"
#include "platform/files.h"

namespace qorel {

class encoded_book {
 public:
  // Throws `unknown_encoding`.
  explicit encoded_book(const std::string& encoding);

  // Also counts the book's chapters as `counting_encoding` writes them (the encoding of the
  // saved book it may replace), for titles that are `titles`.
  void count_chapters(const std::string& counting_encoding, const std::vector<std::string>& titles);

  // Appends UTF-8 text; nothing once the book is finished.
  void add(std::string_view utf8_text);
  // Encodes what waits for a later piece: the book is then whole. Later calls do nothing.
  void finish();

  // Of the finished book: its bytes, their SHA-256 (hex), the characters its encoding could not
  // hold and, when counted, its chapters.
  std::size_t size() const { return size_; }
  std::string sha256_hex() const;
  std::size_t dropped() const { return encoder_.dropped(); }
  held_chapters counted_chapters() const { return counted_.value_or(held_chapters{}); }

  // Writes the finished book to `path` as `write_bytes` would.
  void write_to(const fs::path& path) const;

 private:
  void keep(std::string_view bytes);
  void count(std::string_view utf8_text, std::string_view encoded);

  text_encoder encoder_;
  std::string encoding_;
  std::vector<std::string> blocks_;
  std::size_t size_ = 0;
  std::string piece_;  // the bytes of the piece being added
  bool finished_ = false;

  struct chapter_count {
    std::optional<text_encoder> own_encoder;  // when it differs from the book's
    text_chapter_counter counter;
    std::string piece;
  };
  std::optional<chapter_count> counting_;
  std::optional<held_chapters> counted_;
};

}  // namespace qorel
