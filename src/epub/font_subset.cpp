#include "epub/font_subset.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <cstdint>
#include <memory>

namespace qorel {
namespace {

template <typename T, void (*destroy)(T*)>
struct hb_deleter {
  void operator()(T* object) const { destroy(object); }
};
using blob_ptr = std::unique_ptr<hb_blob_t, hb_deleter<hb_blob_t, hb_blob_destroy>>;
using face_ptr = std::unique_ptr<hb_face_t, hb_deleter<hb_face_t, hb_face_destroy>>;
using input_ptr =
    std::unique_ptr<hb_subset_input_t, hb_deleter<hb_subset_input_t, hb_subset_input_destroy>>;

std::string postscript_name(hb_face_t* face) {
  char name[128];
  unsigned int size = sizeof name;
  const unsigned int length =
      hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, name);
  return length == 0 ? std::string() : std::string(name, size);
}

// The names kept in a subset: family, style, version and the like (HarfBuzz's default, 0-6),
// and the licence's description and address (13, 14): the font's licence asks every copy of
// the font, modified or not, to carry its copyright notice and licence.
constexpr unsigned int kKeptNames[] = {0, 1, 2, 3, 4, 5, 6, 13, 14};

std::uint32_t read_u32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void write_u32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

// OpenType's checksum: the sum of the big-endian 32-bit words, the last one padded with zeros.
std::uint32_t checksum(const std::string& bytes, std::size_t at, std::size_t length) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < length; i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k)
      word = (word << 8) | (i + k < length ? static_cast<unsigned char>(bytes[at + i + k]) : 0U);
    sum += word;
  }
  return sum;
}

// The subset takes its `head` table from the face: the face's modification date, and the
// checksum adjustment of the file the face came from. Both become the subset's own: the date
// the face's creation date, so that the same characters make the same bytes whichever copy of
// the face was read (the system's collection, or the face taken out of it for Windows, whose
// date is that of its extraction), and the adjustment that of the subset file.
void settle_head(std::string& font) {
  if (font.size() < 12) return;
  const std::size_t tables =
      (static_cast<unsigned char>(font[4]) << 8) | static_cast<unsigned char>(font[5]);
  if (font.size() < 12 + 16 * tables) return;
  for (std::size_t record = 12; record < 12 + 16 * tables; record += 16) {
    if (font.compare(record, 4, "head") != 0) continue;
    const std::size_t head = read_u32(font, record + 8);
    const std::size_t length = read_u32(font, record + 12);
    if (length < 36 || head > font.size() || font.size() - head < length) return;
    font.replace(head + 28, 8, font, head + 20, 8);  // modified := created
    write_u32(font, head + 8, 0);
    write_u32(font, record + 4, checksum(font, head, length));
    write_u32(font, head + 8, 0xB1B0AFBAU - checksum(font, 0, font.size()));
    return;
  }
}

}  // namespace

font_face::font_face(const std::string& path, std::string_view face_name) : path_(path) {
  blob_ptr file(hb_blob_create_from_file_or_fail(path.c_str()));
  if (!file) throw font_error("字体文件不存在或无法读取: " + path);
  const unsigned int faces = hb_face_count(file.get());
  face_ptr face;
  for (unsigned int i = 0; i < faces && !face; ++i) {
    face_ptr candidate(hb_face_create(file.get(), i));
    if (faces == 1 || postscript_name(candidate.get()) == face_name) face = std::move(candidate);
  }
  if (face && hb_face_get_glyph_count(face.get()) == 0) face.reset();  // no font at all
  if (!face) throw font_error("字体文件中没有字体 " + std::string(face_name) + ": " + path);
  file_ = file.release();
  face_ = face.release();
}

font_face::~font_face() {
  hb_face_destroy(face_);
  hb_blob_destroy(file_);
}

std::string font_face::subset(const book_characters& characters) const {
  input_ptr input(hb_subset_input_create_or_fail());
  if (!input) throw font_error("无法制作字体子集: " + path_);
  hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
  for (char32_t code_point : characters.code_points()) hb_set_add(unicodes, code_point);
  hb_set_t* names = hb_subset_input_set(input.get(), HB_SUBSET_SETS_NAME_ID);
  for (unsigned int name : kKeptNames) hb_set_add(names, name);
  // The language forms of a CJK face are the glyphs of the other languages (Japanese, Korean,
  // Traditional Chinese shapes of the same characters): kept, they add 62 % more glyphs
  // (measured on a book of 1,657 characters: 2,692 glyphs and 523 KB deflated, against 1,658
  // and 325 KB without). The face's own shapes are the book's.
  hb_set_del(hb_subset_input_set(input.get(), HB_SUBSET_SETS_LAYOUT_FEATURE_TAG),
             HB_TAG('l', 'o', 'c', 'l'));

  face_ptr subset(hb_subset_or_fail(face_, input.get()));
  if (!subset) throw font_error("无法制作字体子集: " + path_);
  blob_ptr bytes(hb_face_reference_blob(subset.get()));
  unsigned int length = 0;
  const char* data = hb_blob_get_data(bytes.get(), &length);
  if (!data || length == 0) throw font_error("无法制作字体子集: " + path_);
  std::string font(data, length);
  settle_head(font);
  return font;
}

}  // namespace qorel
