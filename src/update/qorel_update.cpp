#include "update/qorel_update.h"

#include <functional>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/console.h"
#include "platform/interrupt.h"
#include "update/epub_update.h"
#include "update/text_update.h"
#include "update/update_folder.h"

namespace qorel {
namespace {

bool something_at(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(path, ignored);
}

// Lexical normal form: repeated separators and "." parts collapsed, ".." resolved against the
// part before it, the platform's separator throughout.
fs::path normalised(const std::string& typed) { return to_path(typed).lexically_normal(); }

void update_epub_book(const std::optional<std::string>& user_agent, const std::string& path) {
  try {
    qorel_epub_update(user_agent, path);
  } catch (const std::exception& failure) {  // Ctrl+C is none: the program ends
    report_update_failure(failure);
  }
}

}  // namespace

void onefile(const std::optional<std::string>& user_agent, const fs::path& data_folder) {
  for (;;) {
    const std::string path = dropped_path(
        read_line("请将要更新的小说拖动到窗口中，然后按 Enter 键:（支持新版本下载的epub）\n"));
    const bool text_book = path.find(".txt") != std::string::npos;
    if (!text_book) {
      if (path.find(".epub") == std::string::npos) {
        print("路径不正确，请重新输入");
        continue;
      }
      print_yellow("EPUB更新模式处于测试阶段，如发现问题请及时反馈。");
    }
    const fs::path book_path = normalised(path);
    if (!something_at(book_path)) {
      print("文件不存在，请重新输入");
      continue;
    }
    if (!text_book) {
      update_epub_book(user_agent, path);
      return;
    }
    const std::string txt_file = path_string(book_path.filename());
    const fs::path record_path = record_path_for(data_folder, txt_file);
    if (!something_at(record_path)) {
      print(txt_file + " 不是通过此工具下载，无法更新");
      return;
    }
    book_report report;
    update_text_book(book_path, record_path, novel_name_for(txt_file), user_agent,
                     update_kind::single, report);
    return;
  }
}

void text_batch_update(const std::optional<std::string>& user_agent, const fs::path& data_folder) {
  const fs::path folder = to_path("更新");
  const auto listed = books_in_update_folder(
      "更新", "请在程序目录下”更新“文件夹内放入需更新的文件\n按 Enter 键继续...", ".txt");
  if (!listed) return;
  const std::vector<std::string>& names = *listed;
  if (names.empty()) {
    print("没有可更新的文件");
    return;
  }
  bool any_appended = false;
  batch_tally tally;
  for (const std::string& name : names) {
    const std::string novel_name = novel_name_for(name);
    const fs::path record_path = record_path_for(data_folder, name);
    if (!something_at(record_path)) {
      print(novel_name + " 不是通过此工具下载，无法更新");
      ++tally.skipped;
      continue;
    }
    book_report report;
    if (update_text_book(folder / to_path(name), record_path, novel_name, user_agent,
                         update_kind::batch, report) == book_outcome::appended)
      any_appended = true;
    count_in_tally(tally, report);
  }
  if (!any_appended) print("没有可更新的文件");
  print_batch_tally(tally);
}

void qorel_update(const std::optional<std::string>& user_agent, const fs::path& data_folder) {
  struct update_choice {
    std::string_view input;
    std::function<void()> action;
  };
  const update_choice choices[] = {
      {"1", [&] { onefile(user_agent, data_folder); }},
      {"2", [&] { text_batch_update(user_agent, data_folder); }},
      {"3", [&] { epub_batch_update(user_agent); }},
  };
  for (;;) {
    std::string choice = read_line("请选择更新模式:1 -> 单个更新 2-> 批量更新 3-> epub批量\n");
    if (choice.empty()) choice = "1";
    for (const update_choice& item : choices) {
      if (item.input == choice) return item.action();
    }
    print("无效的选择，请重新输入。");
  }
}

}  // namespace qorel
