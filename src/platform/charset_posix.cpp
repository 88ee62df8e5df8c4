/*
 * Converts text to UTF-8 on POSIX systems. Network bytes go through iconv under their reduced
 * charset label, or straight to `utf8::sanitize` when the label is UTF-8, empty or unknown to
 * iconv; damaged input is repaired, not refused. User files are only checked, and the first
 * invalid byte throws.
 */
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>

#include "encoding/utf8.h"
#include "platform/charset.h"

namespace qorel {
namespace {

bool is_utf8_label(std::string_view label) {
  return label.empty() || label == "utf-8" || label == "utf8";
}

}  // namespace

std::string system_text_to_utf8(std::string_view bytes) {
  utf8::for_each_step(bytes, [](const utf8::step& s, std::size_t i) {
    // The index is zero-based and the message counts from one, so a bad first byte is reported as
    // byte 1.
    if (!s.valid)
      throw undecodable_text("内容不是系统默认编码（UTF-8）的有效文本：第" + std::to_string(i + 1) +
                             "个字节无效");
  });
  return std::string(bytes);
}

std::string decode_to_utf8(std::string_view bytes, std::string_view charset) {
  const std::string name = charset_label(charset);
  if (is_utf8_label(name)) return utf8::sanitize(bytes);
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  // iconv_open reports failure as (iconv_t)-1.
  if (cd == reinterpret_cast<iconv_t>(-1))  // NOLINT(performance-no-int-to-ptr)
    return utf8::sanitize(bytes);
  std::string out;
  out.resize(bytes.size() * 4 + 16);
  char* in_ptr = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  while (in_left > 0) {
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      // Growing may move the buffer, so the write position is kept as an offset and the pointer
      // rebuilt from it.
      const std::size_t used = static_cast<std::size_t>(out_ptr - out.data());
      out.resize(out.size() * 2);
      out_ptr = out.data() + used;
      out_left = out.size() - used;
      continue;
    }
    // An invalid or truncated sequence: one replacement character, then go on.
    if (out_left < 3) {
      const std::size_t used = static_cast<std::size_t>(out_ptr - out.data());
      out.resize(out.size() * 2);
      out_ptr = out.data() + used;
      out_left = out.size() - used;
    }
    constexpr std::string_view replacement = "\xef\xbf\xbd";
    std::copy(replacement.begin(), replacement.end(), out_ptr);
    out_ptr += 3;
    out_left -= 3;
    // Skipping a single byte lets decoding resume at the next one and guarantees progress: a lone
    // GBK lead byte 0x81 at the end becomes one U+FFFD.
    ++in_ptr;
    --in_left;
  }
  out.resize(static_cast<std::size_t>(out_ptr - out.data()));
  iconv_close(cd);
  // Converters pass some input through unchecked (code points above U+10FFFF among them).
  return utf8::sanitize(out);
}

}  // namespace qorel
