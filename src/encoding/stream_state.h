#pragma once
// What an encoding carries from one part of a text to the next.

#include <cstdint>

namespace qorel::encoding_detail {

// The shift state of the 7-bit encodings and UTF-7's open Base64 run. A text starts and ends in
// the initial state.
struct stream_state {
  int set = 0;              // ISO-2022-JP: the graphic set designated now
  bool designated = false;  // ISO-2022-KR: KS X 1001 designated to G1
  bool shifted = false;     // ISO-2022-KR shifted out, HZ inside "~{", UTF-7 inside a run
  std::uint32_t bits = 0;   // UTF-7: the low `bit_count` bits are pending
  int bit_count = 0;
};

}  // namespace qorel::encoding_detail
