#pragma once
// The one entry of every update: the menu's single update, both of its batches and the command
// line hand a book's path here, which routes it to the text or the EPUB update, finds a text
// book's record and reports what became of the book.

#include <string>
#include <string_view>

#include "platform/files.h"
#include "report/book_report.h"
#include "update/update_options.h"

namespace qorel {

inline constexpr std::string_view no_books_to_update = "没有可更新的文件";
inline constexpr std::string_view epub_update_test_notice =
    "EPUB更新模式处于测试阶段，如发现问题请及时反馈。";

// The format a book's file name shows: text for ".txt", EPUB for ".epub" (in any letter case:
// readers' tools write "书名.TXT", and Windows takes names so), unknown otherwise.
book_format format_of(const fs::path& path);

// Updates the book at `path` as `format` (`format_of` unless the caller decided otherwise). A
// text book without record, a file of neither format and a failure of the EPUB update are
// reported here in the words of the options' kind; the report says what became of the book.
// A file that is no book of this program (a text book without record, an EPUB book without id
// record) is marked `foreign`; on the command line (`update_kind::unattended`) its reason is left
// unprinted for the caller. Ctrl+C passes.
book_report update_book_at(const fs::path& path, book_format format, const update_options& options);
// A UTF-8 path must go through `to_path` first: on Windows a narrow string converts by the ANSI
// code page.
book_report update_book_at(const std::string& path, book_format format,
                           const update_options& options) = delete;

}  // namespace qorel
