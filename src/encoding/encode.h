#pragma once
// Writing text in the character sets a book can be saved in.

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "encoding/stream_state.h"

namespace qorel {

// A name outside the list of encodings the program offers.
struct unknown_encoding : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// `utf8_text` encoded as `encoding_name` (one of the names the encoding search offers, spelled
// exactly so), byte for byte as Python 3.11's `text.encode(name, errors="ignore")`. Each call
// stands alone: "utf-16", "utf-32" and "utf_8_sig" write their byte-order mark on every call, and
// the stateful encodings end every call in their initial state, so a book appended piece by piece
// is the concatenation of the pieces' encodings. Characters the encoding cannot represent, and
// invalid UTF-8 sequences of the input, are dropped silently. Throws `unknown_encoding` for any
// other name.
std::string encode_text(std::string_view utf8_text, std::string_view encoding_name);

// A text encoded for a book, with the number of characters the encoding could not represent
// (they are left out of `bytes`). Invalid UTF-8 of the input is not counted: it is no character.
struct encoded_text {
  std::string bytes;
  std::size_t dropped = 0;
};

// Where the encoded text stands in its file: at the start, or after text already written there.
// A continuation carries no byte-order mark ("utf-16", "utf-32", "utf_8_sig"), so that a file
// appended to piece by piece holds exactly one, at its start.
enum class text_position { file_start, continuation };

// `encode_text` that also counts what it dropped; a continuation is written without the mark.
// Throws `unknown_encoding`.
encoded_text encode_counted(std::string_view utf8_text, std::string_view encoding_name,
                            text_position position = text_position::file_start);

namespace encoding_detail {
struct codec;
}

// A text encoded as it is made, piece by piece, for a book too long to hold twice: the pieces
// together encode to exactly what `encode_counted` writes for their concatenation, wherever they
// are cut (a byte-order mark once, shift states carried over, a character or a combining pair
// cut in two joined again), and `dropped` counts the same characters.
class text_encoder {
 public:
  // Throws `unknown_encoding`.
  explicit text_encoder(std::string_view encoding_name);

  // Appends to `out` what of the text given so far can be encoded now: a cut is made only before
  // an ASCII character, which never continues a character or a pair, so the text after the last
  // one waits for the next piece.
  void add(std::string_view utf8_piece, std::string& out);
  // Appends the rest and the return to the initial state; a later `add` starts a new text.
  void finish(std::string& out);
  // The characters the encoding could not represent in what was encoded so far.
  std::size_t dropped() const { return dropped_; }

 private:
  void encode(std::string_view utf8_text, std::string& out);

  const encoding_detail::codec* codec_;
  encoding_detail::stream_state state_;
  std::string waiting_;
  bool begun_ = false;
  std::size_t dropped_ = 0;
};

// Whether `encode_text` accepts `encoding_name`.
bool is_known_encoding(std::string_view encoding_name);

// The names the encoding search offers, in its order. Two names stand twice ("iso2022_jp_2004" at
// positions 33 and 84, "iso8859_16" at 53 and 87, counted from 1); each is an entry of its own.
// `encode_text` accepts every one of them.
const std::array<std::string_view, 91>& offered_encodings();

}  // namespace qorel
