#pragma once
// The encoders behind encode_text: the per-encoding tables built from the generated data, and
// the encoding loops of each kind.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/stream_state.h"
#include "encoding/table_data.h"

namespace qorel::encoding_detail {

using encoding_data::codec_kind;

// A table value: bits 24-30 the number of bytes, bits 0-23 the bytes (big-endian), or for a
// four-byte GB 18030 code its linear index, or for the stateful kinds the graphic set followed by
// the code. Bit 31 marks a character that may combine with the next one. 0: no value.
inline constexpr std::uint32_t pair_base_flag = 0x80000000u;
inline unsigned value_length(std::uint32_t value) { return (value >> 24) & 0x7F; }
inline std::uint32_t value_payload(std::uint32_t value) { return value & 0xFFFFFF; }

// Table values for all of Unicode: 256-entry pages, the unused ones shared.
class code_table {
 public:
  code_table();
  std::uint32_t get(char32_t cp) const { return values_[page_of_[cp >> 8] * 256u + (cp & 0xFF)]; }
  void set(char32_t cp, std::uint32_t value);

 private:
  std::vector<std::uint16_t> page_of_;
  std::vector<std::uint32_t> values_;
};

struct pair_entry {
  char32_t base;
  char32_t mark;  // compared with the low 16 bits of the next character, as Python does
  std::uint32_t value;
};

struct codec {
  std::string_view name;
  codec_kind kind;
  code_table table;
  std::vector<pair_entry> pairs;
};

// The encoding of that name, built on first use; nullptr for an unknown name.
const codec* find_codec(std::string_view name);
bool is_codec_name(std::string_view name);

// A text encoded part by part, exactly as one encode call of the whole would write it, for a cut
// that splits no character and no combining pair: the byte-order mark, the parts in order, then
// the return to the initial state.
void begin_stream(const codec& c, std::string& out);
void encode_part(const codec& c, std::string_view utf8_text, stream_state& state, std::string& out);
void end_stream(const codec& c, stream_state& state, std::string& out);

// Appends `utf8_text` encoded by `c` to `out`: one complete encode call.
void encode_append(const codec& c, std::string_view utf8_text, std::string& out);

// How many characters of `utf8_text` `encode_append` leaves out because `c` cannot represent
// them (a combining pair the encoding writes as one code counts as one character).
std::size_t count_unencodable(const codec& c, std::string_view utf8_text);

// The table value of text[i], or of text[i] with the next character when they form a pair;
// moves `i` past the characters used.
inline std::uint32_t next_value(const codec& c, std::u32string_view text, std::size_t& i) {
  std::uint32_t value = c.table.get(text[i]);
  if (value & pair_base_flag) {
    value &= ~pair_base_flag;
    if (i + 1 < text.size()) {
      const char32_t mark = text[i + 1] & 0xFFFF;
      for (const pair_entry& pair : c.pairs) {
        if (pair.base == text[i] && pair.mark == mark) {
          value = pair.value;
          ++i;
          break;
        }
      }
    }
  }
  ++i;
  return value;
}

// The encoding loops, one per kind of encoding.
void unicode_form_mark(const codec& c, std::string& out);
void encode_unicode_form(const codec& c, std::string_view utf8_text, std::string& out);
void encode_utf7(std::u32string_view text, stream_state& state, std::string& out);
void end_utf7(stream_state& state, std::string& out);
void encode_stateless(const codec& c, std::u32string_view text, std::string& out);
void encode_iso2022_jp(const codec& c, std::u32string_view text, stream_state& state,
                       std::string& out);
void encode_iso2022_kr(const codec& c, std::u32string_view text, stream_state& state,
                       std::string& out);
void encode_hz(const codec& c, std::u32string_view text, stream_state& state, std::string& out);
// The return to the initial state of the 7-bit encodings.
void end_shift_state(const codec& c, stream_state& state, std::string& out);

}  // namespace qorel::encoding_detail
