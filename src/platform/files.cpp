#include "platform/files.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <system_error>

namespace qorel {
namespace {

std::string describe(const fs::path& path, const std::string& what) {
  return what + "：" + path_string(path);
}

fs::path temporary_beside(const fs::path& target) {
  static std::mt19937_64 random{std::random_device{}()};
  fs::path temp = target;
  temp += ".tmp-" + std::to_string(random() % 1000000000);
  return temp;
}

// Writes through a temporary file beside `path` and renames it over `path`.
void replace_file(const fs::path& path, std::string_view bytes) {
  const fs::path temp = temporary_beside(path);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw file_error(describe(path, "无法写入文件"));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      std::error_code ignored;
      fs::remove(temp, ignored);
      throw file_error(describe(path, "写入文件失败"));
    }
  }
  std::error_code error;
  fs::rename(temp, path, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw file_error(describe(path, "无法替换文件") + "（" + error.message() + "）");
  }
}

}  // namespace

fs::path to_path(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string path_string(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw file_error(describe(path, "无法读取文件"));
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw file_error(describe(path, "读取文件失败"));
  return bytes;
}

void write_bytes(const fs::path& path, std::string_view bytes) { replace_file(path, bytes); }

void write_text(const fs::path& path, std::string_view text) {
#ifdef _WIN32
  std::string converted;
  converted.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') converted += '\r';
    converted += c;
  }
  replace_file(path, converted);
#else
  replace_file(path, text);
#endif
}

void append_bytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out) throw file_error(describe(path, "无法打开文件追加内容"));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.flush();
  if (!out) throw file_error(describe(path, "追加内容失败"));
}

void check_writable(const fs::path& path) {
  const fs::path probe = temporary_beside(path);
  {
    std::ofstream out(probe, std::ios::binary | std::ios::trunc);
    if (!out) throw file_error(describe(path, "无法写入文件"));
  }
  std::error_code ignored;
  fs::remove(probe, ignored);
}

fs::path home_folder() {
#ifdef _WIN32
  if (const wchar_t* profile = _wgetenv(L"USERPROFILE")) return fs::path(profile);
#else
  if (const char* home = std::getenv("HOME"); home && *home) return to_path(home);
#endif
  return fs::current_path();
}

std::string_view platform_line_break() {
#ifdef _WIN32
  return "\r\n";
#else
  return "\n";
#endif
}

}  // namespace qorel
