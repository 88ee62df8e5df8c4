/*
 * Resolves an encoding name to a codec and runs text through it, either in one call or piece by
 * piece. The one-shot functions let encode_append write the mark, the text and the closing state
 * together. The streaming class issues the same steps separately, so begin_stream has to precede
 * the first encode_part and end_stream has to follow the last. Between calls it carries the shift
 * state and a tail of text that cannot be encoded yet.
 */
#include "encoding/encode.h"

#include <algorithm>

#include "encoding/codec.h"

namespace qorel {

namespace {

// Turns the null that find_codec returns for an unknown name into an exception, so callers use the
// reference unchecked.
const encoding_detail::codec& codec_named(std::string_view encoding_name) {
  const encoding_detail::codec* c = encoding_detail::find_codec(encoding_name);
  if (!c) throw unknown_encoding("unknown encoding: " + std::string(encoding_name));
  return *c;
}

// The length of the byte-order mark an encode call of this kind begins with.
std::size_t byte_order_mark_size(encoding_detail::codec_kind kind) {
  switch (kind) {
    case encoding_detail::codec_kind::utf8_sig:
      return 3;
    case encoding_detail::codec_kind::utf16:
      return 2;
    case encoding_detail::codec_kind::utf32:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

std::string encode_text(std::string_view utf8_text, std::string_view encoding_name) {
  std::string out;
  encoding_detail::encode_append(codec_named(encoding_name), utf8_text, out);
  return out;
}

encoded_text encode_counted(std::string_view utf8_text, std::string_view encoding_name,
                            text_position position) {
  const encoding_detail::codec& c = codec_named(encoding_name);
  encoded_text result;
  encoding_detail::encode_append(c, utf8_text, result.bytes);
  // encode_append writes a complete call, mark included, so a continuation loses it afterwards:
  // "a" in utf-16 comes out as four bytes and keeps the last two, 61 00.
  if (position == text_position::continuation)
    result.bytes.erase(0, std::min(byte_order_mark_size(c.kind), result.bytes.size()));
  result.dropped = encoding_detail::count_unencodable(c, utf8_text);
  return result;
}

text_encoder::text_encoder(std::string_view encoding_name) : codec_(&codec_named(encoding_name)) {}

void text_encoder::encode(std::string_view utf8_text, std::string& out) {
  // The mark is written even when the text is empty, and begun_ keeps later parts from repeating
  // it.
  if (!begun_) encoding_detail::begin_stream(*codec_, out);
  begun_ = true;
  encoding_detail::encode_part(*codec_, utf8_text, state_, out);
  dropped_ += encoding_detail::count_unencodable(*codec_, utf8_text);
}

void text_encoder::add(std::string_view utf8_piece, std::string& out) {
  const auto is_ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  const auto last_ascii = std::find_if(utf8_piece.rbegin(), utf8_piece.rend(), is_ascii);
  // With no ASCII byte in the piece there is no place to cut, so all of it joins the waiting tail.
  if (last_ascii == utf8_piece.rend()) {
    waiting_ += utf8_piece;
    return;
  }
  // The distance to rend() is one more than the byte's index: for "ab" followed by 0xE4 it is 2,
  // so cut is 1, "a" is encoded and "b" waits together with 0xE4.
  const std::size_t cut = static_cast<std::size_t>(utf8_piece.rend() - last_ascii) - 1;
  if (waiting_.empty()) {
    encode(utf8_piece.substr(0, cut), out);
  } else {
    waiting_ += utf8_piece.substr(0, cut);
    encode(waiting_, out);
  }
  // The ASCII character itself is held back, because a mark at the start of the next piece may
  // still follow it.
  waiting_.assign(utf8_piece.substr(cut));
}

void text_encoder::finish(std::string& out) {
  // Runs even with nothing waiting, so a text without pieces still gets its mark.
  encode(waiting_, out);
  waiting_.clear();
  encoding_detail::end_stream(*codec_, state_, out);
  begun_ = false;
}

bool is_known_encoding(std::string_view encoding_name) {
  return encoding_detail::is_codec_name(encoding_name);
}

const std::array<std::string_view, 91>& offered_encodings() {
  // The size must match the list: a missing entry would compile and leave an empty name at the
  // end.
  static constexpr std::array<std::string_view, 91> names = {
      "utf-8",
      "ascii",
      "latin-1",
      "iso-8859-1",
      "utf-16",
      "utf-16-le",
      "utf-16-be",
      "utf-32",
      "utf-32-le",
      "utf-32-be",
      "cp1252",
      "cp437",
      "cp850",
      "cp866",
      "cp932",
      "cp949",
      "cp950",
      "koi8-r",
      "koi8-u",
      "macroman",
      "macintosh",
      "gb2312",
      "gbk",
      "gb18030",
      "big5",
      "big5hkscs",
      "shift_jis",
      "euc_jp",
      "euc_kr",
      "iso2022_jp",
      "iso2022_jp_1",
      "iso2022_jp_2",
      "iso2022_jp_2004",
      "iso2022_jp_3",
      "iso2022_jp_ext",
      "shift_jis_2004",
      "shift_jisx0213",
      "euc_jis_2004",
      "euc_jisx0213",
      "latin_1",
      "iso8859_2",
      "iso8859_3",
      "iso8859_4",
      "iso8859_5",
      "iso8859_6",
      "iso8859_7",
      "iso8859_8",
      "iso8859_9",
      "iso8859_10",
      "iso8859_13",
      "iso8859_14",
      "iso8859_15",
      "iso8859_16",
      "cp500",
      "cp720",
      "cp737",
      "cp775",
      "cp852",
      "cp855",
      "cp857",
      "cp858",
      "cp860",
      "cp861",
      "cp862",
      "cp863",
      "cp864",
      "cp865",
      "cp869",
      "cp874",
      "cp875",
      "cp1006",
      "cp1026",
      "cp1140",
      "cp1250",
      "cp1251",
      "cp1253",
      "cp1254",
      "cp1255",
      "cp1256",
      "cp1257",
      "cp1258",
      "cp65001",
      "hz",
      "iso2022_jp_2004",
      "iso2022_kr",
      "iso8859_11",
      "iso8859_16",
      "johab",
      "ptcp154",
      "utf_7",
      "utf_8_sig",
  };
  return names;
}

}  // namespace qorel
