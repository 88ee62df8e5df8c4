#include "shell/library_books.h"

#include "epub/epub_reader.h"
#include "formats/epub_id_record.h"
#include "formats/record_copies.h"
#include "modes/download_request.h"
#include "site/book_reference.h"
#include "update/update_book.h"

namespace qorel {
namespace {

void read_text_book(saved_book& book, const fs::path& data_folder, const endpoints& site) {
  const std::string file_name = path_string(book.path.filename());
  book.name = novel_name_for(file_name);
  record_lookup lookup;
  try {
    lookup = find_book_record(record_path_for(data_folder, file_name), book.path);
  } catch (const std::exception& failure) {
    book.problem = std::string("无法读取更新信息文件：") + failure.what();
    return;
  }
  if (lookup.match == record_match::none) {
    book.foreign = true;
    book.problem = "没有更新信息文件（不是通过此工具下载）";
    return;
  }
  if (lookup.match == record_match::other_copies) {
    book.problem =
        "更新信息文件属于另一处的同名书籍（" + path_string(lookup.other_books.front()) + "）";
    return;
  }
  update_record record;
  try {
    record = lookup.read ? *lookup.read : read_update_record(lookup.record);
  } catch (const record_error& failure) {
    book.problem = std::string("无法读取更新信息文件：") + failure.what();
    return;
  }
  const book_ref ref = book_ref_for_url(record.url, site);
  book.book_id = ref.id;
  book.page_url = ref.page_url;
  if (record.damaged) book.problem = "更新信息文件已损坏，请重新下载此小说";
  // A record of an earlier version holds no digest: the update takes the book as it is.
  try {
    book.changed = record.save_sha256 && file_sha256(book.path) != *record.save_sha256;
  } catch (const file_error& failure) {
    book.problem = failure.what();
  }
  book.record = std::move(record);
}

void read_epub_book(saved_book& book, const endpoints& site) {
  book.name = path_string(book.path.stem());
  try {
    epub_reader reader(path_string(book.path));
    const std::optional<std::string> id_record = reader.item_by_id(id_record_item_id);
    if (!id_record) {
      book.foreign = true;
      book.problem = "没有书号记录（不是本程序2.10版本及以上下载的EPUB书）";
      return;
    }
    book.book_id = read_id_record(*id_record).id;
    book.page_url = book_page_url(book.book_id, site);
    book.modified = reader.modified();
    for (std::string& id : reader.item_ids()) {
      if (id.starts_with("chapter_")) book.page_ids.insert(std::move(id));
    }
  } catch (const std::exception& failure) {  // no EPUB, a damaged one, a broken id record
    book.problem = "不是可读取的EPUB文件：" + std::string(failure.what());
  }
}

}  // namespace

saved_book read_saved_book(const fs::path& path, const fs::path& data_folder,
                           const endpoints& site) {
  saved_book book;
  book.path = path;
  book.format = format_of(path);
  if (book.format == book_format::text) read_text_book(book, data_folder, site);
  if (book.format == book_format::epub) read_epub_book(book, site);
  if (book.format == book_format::unknown) {
    book.name = path_string(path.filename());
    book.foreign = true;
    book.problem = "不是文本书（.txt）或EPUB书（.epub）";
  }
  return book;
}

}  // namespace qorel
