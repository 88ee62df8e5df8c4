#pragma once
// The update of EPUB books: a book written by the EPUB download is rebuilt from the site's
// current directory, reusing the chapter pages it already holds.

#include <exception>
#include <optional>
#include <string>

#include "modes/book_report.h"

namespace qorel {

// The batch update over the folder "epub更新" of the working folder.
void epub_batch_update(const std::optional<std::string>& user_agent);

// Updates the book at `book_path` (as the user typed it). Reports and handles its expected
// failures itself, a file that is no EPUB book among them; throws for any other failure of the book
// (a damaged EPUB, a broken id record, a failed write), which the caller reports with
// `report_update_failure`. Returns what became of the book. A book in which no chapter is new
// (every page reused, none skipped) is rewritten all the same unless `rewrite_unchanged` is
// false; it is then reported unchanged.
book_report qorel_epub_update(const std::optional<std::string>& user_agent,
                              const std::string& book_path, bool rewrite_unchanged = true);

// Prints "发生错误，请保存以下信息并联系开发者：" in red, then the failure's kind, description and
// where it arose.
void report_update_failure(const std::exception& failure);

}  // namespace qorel
