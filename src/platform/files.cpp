#include "platform/files.h"

#ifdef _WIN32
#include <windows.h>
#endif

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

fs::path home_folder() {
#ifdef _WIN32
  if (const wchar_t* profile = _wgetenv(L"USERPROFILE")) return fs::path(profile);
#else
  if (const char* home = std::getenv("HOME"); home && *home) return to_path(home);
#endif
  return fs::current_path();
}

fs::path executable_folder() {
#ifdef _WIN32
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (size == 0) return {};
    // A name that fills the buffer may have been cut short.
    if (size < name.size()) return fs::path(name.substr(0, size)).parent_path();
    name.resize(name.size() * 2);
  }
#else
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : self.parent_path();
#endif
}

std::string_view platform_line_break() {
#ifdef _WIN32
  return "\r\n";
#else
  return "\n";
#endif
}

}  // namespace qorel
