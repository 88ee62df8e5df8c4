#include "update/update_book.h"

#include <system_error>

#include "formats/record_copies.h"
#include "modes/book_lock.h"
#include "platform/console.h"
#include "platform/failure_cause.h"
#include "update/epub_update.h"
#include "update/text_update.h"

namespace qorel {
namespace {

// A book the update cannot take, reported in red on the command line. There a file that is no
// book of this program is left to the caller, which passes over such files found in a folder.
book_report refused(const fs::path& path, book_format format, const std::string& reason,
                    const update_options& options, bool foreign) {
  if (options.kind != update_kind::unattended)
    print(reason);
  else if (!foreign)
    print_red(reason);
  book_report report = new_report("", format);
  report.file = path;
  if (foreign)
    report.mark_foreign(reason);
  else
    report.mark_failed(reason);
  return report;
}

// Runs `update` with the book held (modes/book_lock.h), after removing the whole copies of the
// book that a run killed just before replacing it left beside it: an update only appends to or
// rewrites the book, so nothing else would ever remove them. `name` names the book in messages.
template <typename update_job>
book_report with_book_held(const fs::path& path, book_format format, const std::string& name,
                           const update_options& options, update_job update) {
  book_report busy = new_report("", format);
  busy.title = name;
  busy.file = path;
  const std::optional<book_hold> hold = hold_book(path, options.folders, name, busy);
  if (!hold) return busy;
  remove_stray_temporaries(path);
  return update();
}

book_report update_epub(const fs::path& path, const update_options& options) {
  // The command line names the book once it is known to be one of this program's.
  if (options.kind == update_kind::batch) print_updating(path);
  try {
    return qorel_epub_update(path, options);
  } catch (const std::exception& failure) {  // Ctrl+C is none: it passes
    report_update_failure(failure);
    book_report report = new_report("", book_format::epub);
    report.file = path;
    if (options.kind == update_kind::unattended) print_red(failure_cause(failure));
    report.mark_failed(failure_cause(failure));
    return report;
  }
}

book_report update_text(const fs::path& path, const update_options& options) {
  const std::string file_name = path_string(path.filename());
  const fs::path first_record = record_path_for(options.folders.data_folder, file_name);
  // Each copy of a title has its own record; a pending record alone is the record of a book whose
  // download was killed before the record was written: the update settles it.
  const record_lookup lookup = find_book_record(first_record, path);
  if (lookup.match == record_match::none) {
    // The single update names the file, the batches and the command line the book.
    const std::string name =
        options.kind == update_kind::single ? file_name : novel_name_for(file_name);
    return refused(path, book_format::text, name + " 不是通过此工具下载，无法更新", options,
                   /*foreign=*/true);
  }
  const std::string novel_name = novel_name_for(file_name);
  // The record is chosen, moved or copied with the book held, so that two runs agree on it.
  return with_book_held(path, book_format::text, novel_name, options, [&] {
    const record_lookup held = find_book_record(first_record, path);
    if (held.match == record_match::other_copies)
      return refused(path, book_format::text,
                     "《" + novel_name + "》的更新信息文件属于另一处的同名书籍（" +
                         path_string(held.other_books.front()) +
                         "），这个文件没有自己的更新信息文件，无法更新",
                     options, /*foreign=*/false);
    fs::path record_path;
    try {
      record_path = take_record_for_book(held, first_record, path);
    } catch (const file_error& failure) {
      return refused(path, book_format::text,
                     std::string("无法写入更新信息文件：") + failure.what(), options,
                     /*foreign=*/false);
    }
    // A run killed while it replaced the record left its temporary copy, which only a later
    // write of the same record would sweep; an update that writes none (declined, nothing new)
    // removes it here, with the book held.
    remove_stray_temporaries(record_path);
    book_report report;
    update_text_book(path, record_path, novel_name, options, report);
    return report;
  });
}

}  // namespace

book_format format_of(const fs::path& path) {
  const std::string name = path_string(path.filename());
  if (has_extension(name, ".txt")) return book_format::text;
  if (has_extension(name, ".epub")) return book_format::epub;
  return book_format::unknown;
}

book_report update_book_at(const fs::path& path, book_format format,
                           const update_options& options) {
  if (format == book_format::epub)
    return with_book_held(path, book_format::epub, path_string(path.stem()), options,
                          [&] { return update_epub(path, options); });
  if (format == book_format::text) return update_text(path, options);
  return refused(path, format, "路径不正确：" + path_string(path), options, /*foreign=*/false);
}

}  // namespace qorel
