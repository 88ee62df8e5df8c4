/*
 * Converts text to UTF-8 on Windows by way of UTF-16. Network bytes are decoded with the code page
 * found for their charset label, or sanitized as UTF-8 when there is none; user files are read
 * strictly in the ANSI code page and throw on invalid bytes. The conversions call the API twice,
 * first for the size and then to fill a buffer of that size.
 */
#include <windows.h>

#include <cctype>
#include <climits>
#include <string>

#include "encoding/utf8.h"
#include "platform/charset.h"

namespace qorel {
namespace {

// Code page of a charset name, 0 when Windows has none of that name.
UINT code_page_of(std::string_view charset) {
  const std::string lower = charset_label(charset);
  struct entry {
    const char* name;
    UINT page;
  };
  static constexpr entry pages[] = {
      {"gbk", 936},       {"gb2312", 936},        {"gb18030", 54936},     {"big5", 950},
      {"shift_jis", 932}, {"euc-jp", 20932},      {"euc-kr", 949},        {"iso-8859-1", 28591},
      {"latin1", 28591},  {"windows-1252", 1252}, {"utf-16", 1200},       {"utf-16le", 1200},
      {"utf-16be", 1201}, {"koi8-r", 20866},      {"windows-1251", 1251},
  };
  for (const entry& e : pages) {
    if (lower == e.name) return e.page;
  }
  // "utf-8" is not in the table either, so it takes the same path as an unknown name.
  return 0;
}

}  // namespace

std::string system_text_to_utf8(std::string_view bytes) {
  // The conversion call reports 0 for empty input, which would look like the failure tested below.
  if (bytes.empty()) return {};
  const std::string failure =
      "内容不是系统默认编码（代码页 " + std::to_string(GetACP()) + "）的有效文本";
  // The API takes its length as an int, so larger input is refused before the cast.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) throw undecodable_text(failure);
  const int length = static_cast<int>(bytes.size());
  // The strict flag makes this sizing call return 0 on any invalid sequence, so bad text is found
  // before a buffer is allocated.
  const int wide_size =
      MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
  if (wide_size <= 0) throw undecodable_text(failure);
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), length, wide.data(), wide_size);
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, out.data(), size, nullptr, nullptr);
  return out;
}

std::string decode_to_utf8(std::string_view bytes, std::string_view charset) {
  const UINT page = code_page_of(charset);
  if (page == 0) return utf8::sanitize(bytes);
  std::wstring wide;
  if (page == 1200 || page == 1201) {
    // UTF-16 is no code page MultiByteToWideChar converts from: take the units directly.
    wide.resize(bytes.size() / 2);
    // The bytes 2D 4E read as little-endian give 0x2D | 0x4E00 = 0x4E2D; big-endian text holds
    // them as 4E 2D. Halving the size leaves out an odd last byte.
    for (std::size_t i = 0; i < wide.size(); ++i) {
      const auto first = static_cast<unsigned char>(bytes[2 * i]);
      const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
      wide[i] = static_cast<wchar_t>(page == 1200 ? first | (second << 8) : (first << 8) | second);
    }
  } else {
    const int size =
        MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    wide.resize(static_cast<std::size_t>(size));
    MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), size);
  }
  const int wide_size = static_cast<int>(wide.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace qorel
