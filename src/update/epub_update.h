#pragma once
// The update of EPUB books: a book written by the EPUB download is rebuilt from the site's
// current directory, reusing the chapter pages it already holds.

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "report/book_report.h"
#include "update/update_options.h"

namespace qorel {

// A failure of the EPUB update that is no fault of the book the user chose: it carries the step
// the update was in and the kind of the failure it came from, for `report_update_failure`.
struct epub_update_failure : std::runtime_error {
  epub_update_failure(std::string step, std::string kind, const std::string& what)
      : std::runtime_error(what), step(std::move(step)), kind(std::move(kind)) {}
  std::string step;
  std::string kind;
};

// Updates the book at `book_path`. Reports and handles its expected failures itself, a file that
// is no EPUB book among them; throws `epub_update_failure` for any other failure of the book (a
// damaged EPUB, a broken id record, a failed write), which the caller reports with
// `report_update_failure`. Returns what became of the book. A book in which no chapter is new
// (every page reused, none skipped) is rewritten all the same, except on the command line
// (`update_kind::unattended`), where it is reported unchanged.
book_report qorel_epub_update(const fs::path& book_path, const update_options& options);
// A UTF-8 path must go through `to_path` first: on Windows a narrow string converts by the ANSI
// code page.
book_report qorel_epub_update(const std::string& book_path, const update_options& options) = delete;

// Prints "正在更新: {file name}", the line before each EPUB book of a batch or the command line.
void print_updating(const fs::path& book_path);

// Prints "发生错误，请保存以下信息并联系开发者：" in red, then the failure's kind, description and
// the step of the update in which it arose.
void report_update_failure(const std::exception& failure);

}  // namespace qorel
