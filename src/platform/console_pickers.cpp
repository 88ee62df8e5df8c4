/*
 * Asks at the console in a loop and returns once an answer is empty or its folder passes the
 * check. Both questions share one helper that yields nothing or the text of the problem, which the
 * loop prints in red. The save question first completes the answer to a full file path.
 */
#include "platform/console_pickers.h"

#include <system_error>

#include "platform/console.h"
#include "platform/files.h"

namespace qorel {
namespace {

// The folder's problem for saving into it, or nothing when a file can be written there.
std::optional<std::string> folder_problem(const fs::path& folder) {
  std::error_code error;
  // With the error code, a path that cannot be examined counts as a missing folder instead of
  // throwing.
  if (!fs::is_directory(folder, error)) return "文件夹不存在：" + path_string(folder);
  try {
    check_writable(folder / to_path("qorel"));
  } catch (const file_error&) {
    return "无法在此文件夹中保存文件：" + path_string(folder);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ask_folder_at_console() {
  for (;;) {
    const std::string answer =
        read_line("请输入保存文件夹的路径（不输入而直接按Enter会重新询问）：\n");
    if (answer.empty()) return std::nullopt;
    const std::optional<std::string> problem = folder_problem(to_path(answer));
    if (!problem) return answer;
    print_red(*problem + "，请重新输入。");
  }
}

std::optional<std::string> ask_save_file_at_console(const std::string& extension,
                                                    const std::string& initial_name) {
  for (;;) {
    const std::string answer =
        read_line("请输入保存文件的路径（不输入而直接按Enter会重新询问）：\n");
    if (answer.empty()) return std::nullopt;
    fs::path path = to_path(answer);
    std::error_code error;
    // "books/" has no file name even when no such folder exists, so the check below can name
    // "books".
    if (fs::is_directory(path, error) || !path.has_filename()) {
      path /= to_path(initial_name + extension);
    } else if (!path.has_extension()) {
      path += to_path(extension);
    }
    // A bare "a.txt" has an empty parent, which is no directory.
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const std::optional<std::string> problem = folder_problem(folder);
    if (!problem) return path_string(path);
    print_red(*problem + "，请重新输入。");
  }
}

}  // namespace qorel
