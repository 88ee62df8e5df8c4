#include "update/qorel_update.h"

#include <functional>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/console.h"
#include "update/text_update.h"
#include "update/update_book.h"
#include "update/update_folder.h"

namespace qorel {
namespace {

constexpr std::string_view text_update_folder = "更新";
constexpr std::string_view epub_update_folder = "epub更新";

// An error while looking, such as a denied folder, gives false instead of an exception, so the
// caller treats it like a missing file. A directory counts as something.
bool something_at(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(path, ignored);
}

// Lexical normal form: repeated separators and "." parts collapsed, ".." resolved against the
// part before it, the platform's separator throughout.
fs::path normalised(const std::string& typed) { return to_path(typed).lexically_normal(); }

update_options options_for(update_kind kind, const std::optional<std::string>& user_agent,
                           const program_folders& folders, const endpoints& site) {
  return update_options{kind, user_agent, folders, site, std::nullopt};
}

}  // namespace

void onefile(const std::optional<std::string>& user_agent, const program_folders& folders,
             const endpoints& site) {
  for (;;) {
    const std::string path = dropped_path(
        read_line("请将要更新的小说拖动到窗口中，然后按 Enter 键:（支持新版本下载的epub）\n"));
    const bool text_book = path.find(".txt") != std::string::npos;
    if (!text_book) {
      if (path.find(".epub") == std::string::npos) {
        print("路径不正确，请重新输入");
        continue;
      }
      print_yellow(epub_update_test_notice);
    }
    const fs::path book_path = normalised(path);
    if (!something_at(book_path)) {
      print("文件不存在，请重新输入");
      continue;
    }
    update_book_at(book_path, text_book ? book_format::text : book_format::epub,
                   options_for(update_kind::single, user_agent, folders, site));
    return;
  }
}

void text_batch_update(const std::optional<std::string>& user_agent, const program_folders& folders,
                       const endpoints& site) {
  const auto listed = books_in_update_folder(
      text_update_folder, "请在程序目录下”更新“文件夹内放入需更新的文件\n按 Enter 键继续...",
      ".txt");
  if (!listed) return;
  if (listed->empty()) {
    print(no_books_to_update);
    return;
  }
  const update_options options = options_for(update_kind::batch, user_agent, folders, site);
  bool any_appended = false;
  batch_tally tally;
  for (const std::string& name : *listed) {
    const book_report report =
        update_book_at(to_path(text_update_folder) / to_path(name), book_format::text, options);
    if (report.foreign) {
      ++tally.skipped;
      continue;
    }
    any_appended = any_appended || report.site_asked;
    count_in_tally(tally, report);
  }
  if (!any_appended) print(no_books_to_update);
  print_batch_tally(tally);
}

void epub_batch_update(const std::optional<std::string>& user_agent, const program_folders& folders,
                       const endpoints& site) {
  print_yellow(epub_update_test_notice);
  const auto listed = books_in_update_folder(
      epub_update_folder,
      "请在程序目录下”epub更新“文件夹内放入需更新的epub文件\n按 Enter 键继续...", ".epub");
  if (!listed) return;
  if (listed->empty()) {
    print(no_books_to_update);
    return;
  }
  const update_options options = options_for(update_kind::batch, user_agent, folders, site);
  batch_tally tally;
  for (const std::string& name : *listed)
    count_in_tally(tally, update_book_at(to_path(epub_update_folder) / to_path(name),
                                         book_format::epub, options));
  print_batch_tally(tally);
}

void qorel_update(const std::optional<std::string>& user_agent, const program_folders& folders,
                  const endpoints& site) {
  struct update_choice {
    std::string_view input;
    std::function<void()> action;
  };
  const update_choice choices[] = {
      {"1", [&] { onefile(user_agent, folders, site); }},
      {"2", [&] { text_batch_update(user_agent, folders, site); }},
      {"3", [&] { epub_batch_update(user_agent, folders, site); }},
  };
  for (;;) {
    std::string choice = read_line("请选择更新模式:1 -> 单个更新 2-> 批量更新 3-> epub批量\n");
    // push_back, not `= "1"`: GCC 12 warns about the latter (-Wrestrict, a false alarm).
    if (choice.empty()) choice.push_back('1');
    for (const update_choice& item : choices) {
      if (item.input == choice) return item.action();
    }
    print("无效的选择，请重新输入。");
  }
}

}  // namespace qorel
