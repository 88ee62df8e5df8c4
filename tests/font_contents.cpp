/*
 * Reads a font's character map and name records with HarfBuzz, through a face that lives only for
 * the call.
 */
#include "font_contents.h"

#include <hb-ot.h>
#include <hb.h>

namespace qorel::testing {
namespace {

hb_face_t* face_of(std::string_view bytes, unsigned int face_index) {
  // The blob points at the caller's bytes without copying them, so they must outlive the face.
  hb_blob_t* blob = hb_blob_create(bytes.data(), static_cast<unsigned int>(bytes.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, face_index);
  // The face holds its own reference to the blob.
  hb_blob_destroy(blob);
  return face;
}

}  // namespace

std::set<char32_t> font_characters(std::string_view bytes, unsigned int face_index) {
  hb_face_t* face = face_of(bytes, face_index);
  hb_set_t* unicodes = hb_set_create();
  hb_face_collect_unicodes(face, unicodes);
  std::set<char32_t> characters;
  // HB_SET_VALUE_INVALID makes hb_set_next begin at the smallest member.
  for (hb_codepoint_t code = HB_SET_VALUE_INVALID; hb_set_next(unicodes, &code);)
    characters.insert(static_cast<char32_t>(code));
  hb_set_destroy(unicodes);
  hb_face_destroy(face);
  return characters;
}

std::string font_name(std::string_view bytes, unsigned int name_id) {
  hb_face_t* face = face_of(bytes, 0);
  char text[4096];
  unsigned int size = sizeof text;
  // `size` goes in as the capacity and comes back as the bytes written without the terminator: at
  // most 4095, longer names being cut.
  const unsigned int length = hb_ot_name_get_utf8(face, name_id, HB_LANGUAGE_INVALID, &size, text);
  hb_face_destroy(face);
  return length == 0 ? std::string() : std::string(text, size);
}

}  // namespace qorel::testing
