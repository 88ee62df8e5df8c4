#pragma once
// The font a book embeds: a subset of a complete font holding the glyphs of the characters
// the book shows and nothing more, made with HarfBuzz's subsetter.

#include <string>
#include <string_view>

#include "epub/book_characters.h"
#include "platform/files.h"

struct hb_blob_t;
struct hb_face_t;

namespace qorel {

// The font file cannot be read, holds no such face, or cannot be subset. what() says why.
struct font_error : file_error {
  using file_error::file_error;
};

// One face of a font file, loaded once (the file is mapped, not read) and subset for each book.
class font_face {
 public:
  // The face of the font file at `path` (UTF-8; one face, or a collection such as a .ttc)
  // whose PostScript name is `face_name`, or the file's only face. Throws font_error.
  font_face(const std::string& path, std::string_view face_name);
  ~font_face();
  font_face(const font_face&) = delete;
  font_face& operator=(const font_face&) = delete;

  const std::string& path() const { return path_; }

  // The face subset to `characters`: their glyphs, what shaping them needs, and the names that
  // carry the font's copyright and licence; an OpenType font with the face's kind of outlines.
  // Throws font_error.
  std::string subset(const book_characters& characters) const;

 private:
  std::string path_;
  hb_blob_t* file_ = nullptr;
  hb_face_t* face_ = nullptr;
};

}  // namespace qorel
