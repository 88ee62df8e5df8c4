// Encodings without shift states: one code per character (or per combining pair).

#include "encoding/codec.h"

namespace qorel::encoding_detail {

namespace {

// GB 18030 four-byte codes count up in the order b1 (81-FE), b2 (30-39), b3 (81-FE), b4 (30-39).
void append_gb18030_four_byte(std::uint32_t linear, std::string& out) {
  char code[4];
  code[3] = static_cast<char>(0x30 + linear % 10);
  linear /= 10;
  code[2] = static_cast<char>(0x81 + linear % 126);
  linear /= 126;
  code[1] = static_cast<char>(0x30 + linear % 10);
  linear /= 10;
  code[0] = static_cast<char>(0x81 + linear);
  out.append(code, 4);
}

// Beyond the BMP, GB 18030 codes run linearly from 90 30 81 30 (U+10000).
constexpr std::uint32_t gb18030_supplementary_start = 15u * 10 * 126 * 10;

// KS X 1001 has 2,350 of the 11,172 Hangul syllables; the others are written as the make-up
// sequence of its Annex 3: the filler, then initial, medial and final jamo (A4 xx each).
constexpr unsigned char euc_kr_initial[19] = {0xA1, 0xA2, 0xA4, 0xA7, 0xA8, 0xA9, 0xB1,
                                              0xB2, 0xB3, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9,
                                              0xBA, 0xBB, 0xBC, 0xBD, 0xBE};
constexpr unsigned char euc_kr_final[28] = {
    0xD4, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE,
    0xAF, 0xB0, 0xB1, 0xB2, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE};

void append_euc_kr_makeup(char32_t syllable, std::string& out) {
  const std::uint32_t index = syllable - 0xAC00;
  const unsigned char jamo[4] = {0xD4, euc_kr_initial[index / 588],
                                 static_cast<unsigned char>(0xBF + (index / 28) % 21),
                                 euc_kr_final[index % 28]};
  for (const unsigned char j : jamo) {
    out.push_back(static_cast<char>(0xA4));
    out.push_back(static_cast<char>(j));
  }
}

}  // namespace

void encode_stateless(const codec& c, std::u32string_view text, std::string& out) {
  out.reserve(out.size() + text.size() * 2);
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t cp = text[i];
    const std::uint32_t value = next_value(c, text, i);
    const std::uint32_t payload = value_payload(value);
    switch (value_length(value)) {
      case 0:
        if (c.kind == codec_kind::table_gb18030 && cp >= 0x10000) {
          append_gb18030_four_byte(gb18030_supplementary_start + (cp - 0x10000), out);
        } else if (c.kind == codec_kind::table_euc_kr && cp >= 0xAC00 && cp <= 0xD7A3) {
          append_euc_kr_makeup(cp, out);
        }
        break;
      case 1:
        out.push_back(static_cast<char>(payload));
        break;
      case 2:
        out.push_back(static_cast<char>(payload >> 8));
        out.push_back(static_cast<char>(payload & 0xFF));
        break;
      case 3:
        out.push_back(static_cast<char>(payload >> 16));
        out.push_back(static_cast<char>((payload >> 8) & 0xFF));
        out.push_back(static_cast<char>(payload & 0xFF));
        break;
      default:
        append_gb18030_four_byte(payload, out);
        break;
    }
  }
}

}  // namespace qorel::encoding_detail
