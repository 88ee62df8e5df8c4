#include "shell/book_paths.h"

#include <system_error>

#include "platform/console.h"
#include "update/update_book.h"
#include "update/update_folder.h"

namespace qorel {

void walk_books(const std::vector<std::string>& typed, const book_walk& walk) {
  for (const std::string& name : typed) {
    const fs::path path = to_path(name);
    std::error_code error;
    const fs::file_status status = fs::status(system_path(path), error);
    if (!fs::exists(status)) {
      walk.failed(path, format_of(path), "文件不存在：" + name);
      continue;
    }
    if (!fs::is_directory(status)) {
      walk.book(path, false);
      if (walk.stop()) return;
      continue;
    }
    std::vector<fs::path> files;
    try {
      files = files_in_folder(path);
    } catch (const file_error& failure) {
      walk.failed(path, book_format::unknown, failure.what());
      continue;
    }
    bool any_book = false;
    for (const fs::path& file : files) {
      any_book = walk.book(file, true) || any_book;
      if (walk.stop()) return;
    }
    if (!any_book) walk.folder_without_books();
  }
}

// A file found in a folder that is no book of this program (notes, urls.txt, another program's
// EPUB book, the files of a one-file-per-chapter book) is passed over: a scheduled update of a
// library folder must not fail every day on them. Named on the command line, it fails.
void pass_over(const fs::path& file) {
  print("跳过：" + path_string(file.filename()) + "（不是本程序下载的书）");
}

}  // namespace qorel
