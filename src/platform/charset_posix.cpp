#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/charset.h"

namespace qorel {
namespace {

// Length of the valid UTF-8 sequence at `s[i]`, or 0 when it is not valid.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return 1;
  std::size_t len;
  unsigned min;
  if ((b & 0xe0) == 0xc0) {
    len = 2;
    min = 0x80;
  } else if ((b & 0xf0) == 0xe0) {
    len = 3;
    min = 0x800;
  } else if ((b & 0xf8) == 0xf0) {
    len = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  unsigned cp = b & (0xff >> (len + 1));
  for (std::size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xc0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3f);
  }
  if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  return len;
}

bool is_utf8_label(std::string_view label) {
  return label.empty() || label == "utf-8" || label == "utf8";
}

}  // namespace

std::string sanitize_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = utf8_sequence_length(text, i);
    if (len == 0) {
      out += "\xef\xbf\xbd";
      ++i;
    } else {
      out.append(text.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::string system_text_to_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t len = utf8_sequence_length(bytes, i);
    if (len == 0)
      throw undecodable_text("内容不是系统默认编码（UTF-8）的有效文本：第" + std::to_string(i + 1) +
                             "个字节无效");
    i += len;
  }
  return std::string(bytes);
}

std::string decode_to_utf8(std::string_view bytes, std::string_view charset) {
  const std::string name = charset_label(charset);
  if (is_utf8_label(name)) return sanitize_utf8(bytes);
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return sanitize_utf8(bytes);
  std::string out;
  out.resize(bytes.size() * 4 + 16);
  char* in_ptr = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  while (in_left > 0) {
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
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
    std::memcpy(out_ptr, "\xef\xbf\xbd", 3);
    out_ptr += 3;
    out_left -= 3;
    ++in_ptr;
    --in_left;
  }
  out.resize(static_cast<std::size_t>(out_ptr - out.data()));
  iconv_close(cd);
  // Converters pass some input through unchecked (code points above U+10FFFF among them).
  return sanitize_utf8(out);
}

}  // namespace qorel
