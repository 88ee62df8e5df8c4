#pragma once
// A saved book as the library commands (check, list) see it without asking the site and without
// writing anything: which book of the site it is, what its record says, and whether an update
// could take it.

#include <optional>
#include <set>
#include <string>

#include "formats/update_record.h"
#include "platform/files.h"
#include "report/book_report.h"
#include "site/endpoints.h"

namespace qorel {

struct saved_book {
  fs::path path;
  book_format format = book_format::unknown;
  std::string name;  // the book's name from its file name, until the site gives its title
  std::string book_id;
  std::string page_url;
  // A text book's record, when it has one of its own.
  std::optional<update_record> record;
  // An EPUB book: the ids of its chapter pages ("chapter_{volume}_{position}") and when it was
  // last written (its dcterms:modified).
  std::set<std::string> page_ids;
  std::string modified;
  // No book of this program: a text book without record, an EPUB book without id record.
  bool foreign = false;
  // Why the site cannot be asked about the book (its record is damaged, is another copy's, the
  // file cannot be read); nothing when it can.
  std::optional<std::string> problem;
  // A text book changed since the program wrote it (its digest is not its record's): an update
  // leaves it alone.
  bool changed = false;
};

// Reads the book at `path` (a text or EPUB book by its name) and, for a text book, its record
// in `data_folder`; `site` tells the book id in a recorded address. Writes nothing: a record
// that an update would move or copy first is only read. Ctrl+C passes.
saved_book read_saved_book(const fs::path& path, const fs::path& data_folder,
                           const endpoints& site);

}  // namespace qorel
