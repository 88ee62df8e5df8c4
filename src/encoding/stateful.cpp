// The 7-bit encodings with shift states: the ISO-2022-JP family, ISO-2022-KR and HZ. Their table
// values name a graphic set and the code in it; every call starts and ends in ASCII.

#include "encoding/codec.h"

namespace qorel::encoding_detail {

namespace {

// Graphic set ids, as scripts/gen-encoding-tables assigns them, and their designations.
constexpr int ascii_set = 0;
constexpr std::string_view designations[] = {
    "\x1b(B",   // ASCII
    "\x1b(J",   // JIS X 0201 Roman
    "\x1b(I",   // JIS X 0201 Katakana
    "\x1b$B",   // JIS X 0208
    "\x1b$(D",  // JIS X 0212
    "\x1b$(C",  // KS X 1001
    "\x1b$(A",  // GB 2312
    "\x1b$(O",  // JIS X 0213:2000 plane 1
    "\x1b$(Q",  // JIS X 0213:2004 plane 1
    "\x1b$(P",  // JIS X 0213 plane 2
};
constexpr int set_count = sizeof(designations) / sizeof(designations[0]);

struct unit {
  int set;
  std::uint32_t code;
  int width;
};

// One- and two-byte codes: (set, byte) or (set, byte, byte).
unit unit_of(std::uint32_t value) {
  const std::uint32_t payload = value_payload(value);
  if (value_length(value) == 2) return {static_cast<int>(payload >> 8), payload & 0xFF, 1};
  return {static_cast<int>(payload >> 16), payload & 0xFFFF, 2};
}

void append_code(const unit& u, std::string& out) {
  if (u.width == 2) out.push_back(static_cast<char>(u.code >> 8));
  out.push_back(static_cast<char>(u.code & 0xFF));
}

// Calls f(u) for each character of `text` that the encoding has a code for, in order.
template <typename F>
void for_each_unit(const codec& c, std::u32string_view text, F f) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::uint32_t value = next_value(c, text, i);
    if (value != 0) f(unit_of(value));
  }
}

}  // namespace

void encode_iso2022_jp(const codec& c, std::u32string_view text, stream_state& state,
                       std::string& out) {
  for_each_unit(c, text, [&](const unit& u) {
    if (u.set < 0 || u.set >= set_count) return;
    if (u.set != state.set) {
      out += designations[u.set];
      state.set = u.set;
    }
    append_code(u, out);
  });
}

// KS X 1001 is designated to G1 once, just before its first character, and shifted in and out
// around each run.
void encode_iso2022_kr(const codec& c, std::u32string_view text, stream_state& state,
                       std::string& out) {
  for_each_unit(c, text, [&](const unit& u) {
    if (u.set == ascii_set) {
      if (state.shifted) out.push_back('\x0f');
      state.shifted = false;
    } else {
      if (!state.designated) out += "\x1b$)C";
      if (!state.shifted) out.push_back('\x0e');
      state.designated = state.shifted = true;
    }
    append_code(u, out);
  });
}

// GB 2312 runs sit between "~{" and "~}"; a tilde outside them is doubled.
void encode_hz(const codec& c, std::u32string_view text, stream_state& state, std::string& out) {
  for_each_unit(c, text, [&](const unit& u) {
    if (u.set == ascii_set) {
      if (state.shifted) out += "~}";
      state.shifted = false;
      append_code(u, out);
      if (u.code == '~') out.push_back('~');
    } else {
      if (!state.shifted) out += "~{";
      state.shifted = true;
      append_code(u, out);
    }
  });
}

void end_shift_state(const codec& c, stream_state& state, std::string& out) {
  switch (c.kind) {
    case codec_kind::iso2022_jp:
      if (state.set != ascii_set) out += designations[ascii_set];
      break;
    case codec_kind::iso2022_kr:
      if (state.shifted) out.push_back('\x0f');
      break;
    case codec_kind::hz:
      if (state.shifted) out += "~}";
      break;
    default:
      return;
  }
  state = {};
}

}  // namespace qorel::encoding_detail
