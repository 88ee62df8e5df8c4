// UTF-8 input and the Unicode encoding forms, including UTF-7.

#include "encoding/codec.h"
#include "encoding/utf8.h"

namespace qorel::encoding_detail {

namespace {

// Calls f(cp) for each valid sequence; a bad byte is skipped.
template <typename F>
void for_each_code_point(std::string_view text, F f) {
  utf8::for_each_step(text, [&](const utf8::step& s, std::size_t) {
    if (s.valid) f(s.code_point);
  });
}

// Writes the low `bytes` bytes of `unit`. For U+6587 in two bytes, big-endian shifts by 8 then 0
// and gives 65 87, little-endian shifts by 0 then 8 and gives 87 65.
void append_unit(std::uint32_t unit, int bytes, bool big_endian, std::string& out) {
  for (int k = 0; k < bytes; ++k) {
    const int shift = big_endian ? 8 * (bytes - 1 - k) : 8 * k;
    out.push_back(static_cast<char>((unit >> shift) & 0xFF));
  }
}

void append_utf16(std::string_view text, bool big_endian, std::string& out) {
  for_each_code_point(text, [&](char32_t cp) {
    if (cp >= 0x10000) {
      // A surrogate pair: for U+1F600 the offset is 0xF600, whose upper bits 0x3D make D83D and
      // whose low ten bits 0x200 make DE00.
      append_unit(0xD800 + ((cp - 0x10000) >> 10), 2, big_endian, out);
      append_unit(0xDC00 + ((cp - 0x10000) & 0x3FF), 2, big_endian, out);
    } else {
      append_unit(cp, 2, big_endian, out);
    }
  });
}

void append_utf32(std::string_view text, bool big_endian, std::string& out) {
  for_each_code_point(text, [&](char32_t cp) { append_unit(cp, 4, big_endian, out); });
}

// A digit's value is its index here, so the order must not change.
constexpr char base64_digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Characters UTF-7 writes as themselves: the whitespace it allows and printable ASCII except
// the three with special meaning.
bool utf7_direct(char32_t c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ' ||
         (c >= 0x21 && c <= 0x7E && c != '+' && c != '\\' && c != '~');
}

bool is_base64_digit(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

}  // namespace

// The mark is written only here, never by `encode_unicode_form`. Both marks for `utf16` and
// `utf32` are little-endian, matching the byte order those kinds are encoded in.
void unicode_form_mark(const codec& c, std::string& out) {
  switch (c.kind) {
    case codec_kind::utf8_sig:
      out += "\xEF\xBB\xBF";
      return;
    case codec_kind::utf16:
      out += "\xFF\xFE";
      return;
    case codec_kind::utf32:
      // The length is given because the mark holds NULs: as a plain C string it would end after FF
      // FE, the UTF-16 mark.
      out.append("\xFF\xFE\0\0", 4);
      return;
    default:
      return;
  }
}

void encode_unicode_form(const codec& c, std::string_view utf8_text, std::string& out) {
  switch (c.kind) {
    case codec_kind::utf8_sig:
    case codec_kind::utf8:
      utf8::append_sanitized(utf8_text, "", out);
      return;
    case codec_kind::utf16:
    case codec_kind::utf16le:
      append_utf16(utf8_text, false, out);
      return;
    case codec_kind::utf16be:
      append_utf16(utf8_text, true, out);
      return;
    case codec_kind::utf32:
    case codec_kind::utf32le:
      append_utf32(utf8_text, false, out);
      return;
    case codec_kind::utf32be:
      append_utf32(utf8_text, true, out);
      return;
    default:
      return;
  }
}

namespace {

// Pads the last pending bits with zeros on the right to fill a digit: four bits 0111 become
// 011100, the digit `c`. `encode_utf7` leaves fewer than six bits pending, so one digit is enough.
void flush_utf7_bits(stream_state& state, std::string& out) {
  if (state.bit_count > 0)
    out.push_back(base64_digits[(state.bits << (6 - state.bit_count)) & 0x3F]);
  state.bits = 0;
  state.bit_count = 0;
}

}  // namespace

// The run may stay open in `state` between calls, so a text can come in parts, with `end_utf7`
// after the last. U+6587 alone gives "+ZY" and four pending bits; `end_utf7` adds "c-".
void encode_utf7(std::u32string_view text, stream_state& state, std::string& out) {
  const auto add_unit = [&](std::uint32_t unit) {
    state.bits = (state.bits << 16) | unit;
    state.bit_count += 16;
    while (state.bit_count >= 6) {
      state.bit_count -= 6;
      out.push_back(base64_digits[(state.bits >> state.bit_count) & 0x3F]);
    }
    // Clears the bits already written, leaving only the pending ones `stream_state` promises.
    state.bits &= (1u << state.bit_count) - 1;
  };
  const auto add_char = [&](char32_t c) {
    if (c >= 0x10000) {
      add_unit(0xD800 + ((c - 0x10000) >> 10));
      add_unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      add_unit(c);
    }
  };
  for (const char32_t c : text) {
    if (state.shifted) {
      // A `+` is not direct, so inside a run it is encoded like any other character; "+-" is for
      // outside only.
      if (utf7_direct(c)) {
        flush_utf7_bits(state, out);
        state.shifted = false;
        // Only a character that could be read as part of the run needs the explicit end.
        if (is_base64_digit(c) || c == '-') out.push_back('-');
        out.push_back(static_cast<char>(c));
      } else {
        add_char(c);
      }
    } else if (c == '+') {
      out += "+-";
    } else if (utf7_direct(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('+');
      state.shifted = true;
      add_char(c);
    }
  }
}

// Leaves the initial state behind, so a second call writes nothing.
void end_utf7(stream_state& state, std::string& out) {
  if (!state.shifted) return;
  flush_utf7_bits(state, out);
  out.push_back('-');
  state.shifted = false;
}

}  // namespace qorel::encoding_detail
