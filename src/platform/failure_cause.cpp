/*
 * Turns a caught exception into words for the reader. One function tests the exception's type and
 * pairs the reader's sentence with the library's own text, and the plain and detailed forms are
 * both cut from that pair. File system and stream errors get their reason from a table over the
 * error code. The short kind label is chosen by a separate chain of type tests, so a new exception
 * type may need a place in both.
 */
#include "platform/failure_cause.h"

#include <algorithm>
#include <filesystem>
#include <ios>
#include <new>
#include <string_view>
#include <system_error>

#include "platform/files.h"
#include "platform/http.h"

namespace qorel {
namespace {

// The system's reason by its portable condition, so that one table serves errno and Windows'
// error codes alike.
std::string reason_for(const std::error_code& code) {
  struct row {
    std::errc condition;
    const char* words;
  };
  static constexpr row rows[] = {
      {std::errc::no_space_on_device, "磁盘空间不足"},
      {std::errc::read_only_file_system, "文件系统为只读"},
      {std::errc::permission_denied, "没有权限"},
      {std::errc::operation_not_permitted, "没有权限"},
      {std::errc::no_such_file_or_directory, "文件或文件夹不存在"},
      {std::errc::not_a_directory, "路径中的某一段不是文件夹"},
      {std::errc::is_a_directory, "这是一个文件夹，不是文件"},
      {std::errc::filename_too_long, "文件名过长"},
      {std::errc::file_exists, "同名的文件已存在"},
      {std::errc::directory_not_empty, "文件夹不是空的"},
      {std::errc::io_error, "磁盘读写错误"},
      {std::errc::not_enough_memory, "内存不足"},
      {std::errc::too_many_files_open, "打开的文件过多"},
      {std::errc::device_or_resource_busy, "文件正被其他程序使用"},
  };
  // Comparing with std::errc goes through the code's category: ENOSPC on Linux and ERROR_DISK_FULL
  // on Windows both match no_space_on_device. A code that matches no row is shown by its raw
  // number.
  for (const row& r : rows) {
    if (code == r.condition) return r.words;
  }
  return "系统错误代码 " + std::to_string(code.value());
}

// What the file system was asked to do, from the operation std::filesystem names in English.
std::string operation_of(std::string_view what) {
  struct row {
    std::string_view english;
    const char* words;
  };
  // Fragments searched for anywhere in the text, first match winning; "create director" covers
  // both "create directory" and "create directories".
  static constexpr row rows[] = {
      {"create director", "无法创建文件夹"},
      {"remove", "无法删除"},
      {"rename", "无法重命名"},
      {"copy", "无法复制"},
      {"directory iterator", "无法读取文件夹"},
      {"status", "无法读取文件信息"},
      {"resize", "无法改变文件大小"},
      {"permissions", "无法设置文件权限"},
      {"last write time", "无法读取文件时间"},
      {"canonical", "无法确定文件位置"},
  };
  for (const row& r : rows) {
    if (what.find(r.english) != std::string_view::npos) return r.words;
  }
  return "文件操作失败";
}

bool all_ascii(std::string_view text) {
  // The cast matters where char is signed: UTF-8 bytes of Chinese would be negative there and pass
  // as below 0x80. Empty text counts as ASCII.
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The reader's words and the library's, for every kind the program knows.
struct worded {
  std::string cause;
  std::string library;
};

// The order of the tests matters: filesystem_error and ios_base::failure derive from system_error,
// so the general case must follow them or it would take both.
worded word(const std::exception& failure) {
  if (const auto* f = dynamic_cast<const fs::filesystem_error*>(&failure)) {
    std::string cause = operation_of(f->what());
    // A failed rename with two paths reads "无法重命名：a → b（没有权限）"; an empty path is left out.
    if (!f->path1().empty()) cause += "：" + path_string(f->path1());
    if (!f->path2().empty()) cause += " → " + path_string(f->path2());
    return {cause + "（" + reason_for(f->code()) + "）", f->what()};
  }
  if (const auto* f = dynamic_cast<const std::ios_base::failure*>(&failure))
    return {"文件读写失败（" + reason_for(f->code()) + "）", f->what()};
  if (dynamic_cast<const std::bad_alloc*>(&failure))
    return {"内存不足，无法完成这项工作（请关闭其他程序后再试）", failure.what()};
  if (const auto* f = dynamic_cast<const std::system_error*>(&failure))
    return {"系统调用失败（" + reason_for(f->code()) + "）", f->what()};
  // A cross-cast: library_words is no std::exception, but is found when the thrown object inherits
  // from both.
  if (const auto* f = dynamic_cast<const library_words*>(&failure))
    return {failure.what(), f->words};
  // The program's own failures speak Chinese; a message in English alone is a library's.
  if (all_ascii(failure.what())) return {"程序遇到了意外的错误，请联系开发者", failure.what()};
  // An empty library part tells failure_cause_in_detail to add no brackets.
  return {failure.what(), {}};
}

}  // namespace

std::string failure_cause(const std::exception& failure) { return word(failure).cause; }

std::string failure_cause_in_detail(const std::exception& failure) {
  const worded w = word(failure);
  if (w.library.empty()) return w.cause;
  return w.cause + "（" + w.library + "）";
}

std::string failure_kind(const std::exception& failure) {
  // Tested before http_error, so a timeout that is also one keeps its own label.
  if (dynamic_cast<const http_timeout*>(&failure)) return "网络超时";
  if (dynamic_cast<const http_error*>(&failure)) return "网络请求失败";
  if (dynamic_cast<const file_error*>(&failure)) return "文件读写失败";
  if (dynamic_cast<const fs::filesystem_error*>(&failure)) return "文件操作失败";
  if (dynamic_cast<const std::ios_base::failure*>(&failure)) return "文件读写失败";
  if (dynamic_cast<const std::bad_alloc*>(&failure)) return "内存不足";
  return "程序错误";
}

}  // namespace qorel
