#pragma once
// The generated character-set data (table_data.cpp, made by scripts/gen-encoding-tables).

#include <cstddef>
#include <string_view>

namespace qorel::encoding_data {

enum class codec_kind {
  utf8,
  utf8_sig,
  utf16,
  utf16le,
  utf16be,
  utf32,
  utf32le,
  utf32be,
  utf7,
  table,          // one table value per code point
  table_gb18030,  // table, plus four-byte codes for the planes beyond the BMP
  table_euc_kr,   // table, plus make-up sequences for the Hangul syllables it lacks
  iso2022_jp,     // table values are (graphic set, code); escapes designate the sets
  iso2022_kr,
  hz,
};

// One encoding. Its table is stored as the difference to the table of `base` (an earlier record;
// -1: to an empty table) at blob[table_offset, +table_size); its combining pairs follow at
// blob[pairs_offset, +pairs_size).
struct codec_record {
  std::string_view name;
  codec_kind kind;
  int base;
  std::size_t table_offset;
  std::size_t table_size;
  std::size_t pairs_offset;
  std::size_t pairs_size;
};

extern const codec_record codec_records[];
extern const std::size_t codec_record_count;

// The data of all tables, split into pieces because some compilers limit a literal's length.
extern const std::string_view blob_pieces[];
extern const std::size_t blob_piece_count;
extern const std::size_t blob_size;

}  // namespace qorel::encoding_data
