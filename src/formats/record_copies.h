#pragma once
// Each copy of a title keeps its own update record. The first copy's record is named after the
// title (or the book file) as it always was, so that records of earlier versions keep working; a
// further copy of the same title (another folder, another encoding) gets a record of its own
// beside it, "<first record's stem>~<8 hex digits of the book's path>.upd". Every record names
// the book it describes (its last line), so that an update finds the record of its own book: by
// its path, and for a book the reader moved or copied, by its digest.

#include <optional>
#include <string>
#include <vector>

#include "formats/update_record.h"
#include "platform/files.h"

namespace qorel {

// `book_path` as a record names it: absolute and lexically normal, in UTF-8.
std::string recorded_book_path(const fs::path& book_path);

// Whether `record` names the book at `book_path` (the same path, or the same file under another
// spelling).
bool record_names_book(const update_record& record, const fs::path& book_path);

// The record of a further copy at `book_path` beside `first_record`; `attempt` picks another
// name when the first one is taken by a different copy.
fs::path copy_record_path(const fs::path& first_record, const fs::path& book_path,
                          unsigned attempt = 0);

// The record a download at `book_path` writes: the record that names this book already (a
// download again into the same place keeps its record); else the first record when it is free,
// or an earlier version's record of the book that lies at `book_path`; else a copy's record.
fs::path own_record_path(const fs::path& first_record, const fs::path& book_path);

enum class record_match {
  own,           // the record names this book (or is a pending record of a download of it)
  moved,         // found by digest; the book it named is gone, or it names none: it moves along
  copied,        // found by digest, but it names another book that is still there
  renamed,       // no record of this title; another title's record holds the book's digest (the
                 // reader renamed the book): the book gets a record under its own name
  guessed,       // no record names this book or holds its digest: an earlier version's record,
                 // or one whose book is gone; the digest check then speaks
  other_copies,  // every record of the title names another book that is still there
  none,          // no record of this title at all
};

struct record_lookup {
  record_match match = record_match::none;
  fs::path record;                    // the record found (the first record for `none`)
  std::optional<update_record> read;  // its fields, for `moved` and `copied`
  std::vector<fs::path> other_books;  // for `other_copies`: the books the records name
};

// Finds the record of the book at `book_path` among `first_record` and its copies' records, and
// when the title has none, among all records of the data folder by digest. Reads no more than
// the records and, when no record names the book with its digest, the book.
record_lookup find_book_record(const fs::path& first_record, const fs::path& book_path);

// The record the update of `book_path` uses after `lookup`: a moved record is rewritten to name
// the book; a copied or renamed one is copied to a record of the book's own, so that the other
// book keeps its record. Throws `file_error`.
fs::path take_record_for_book(const record_lookup& lookup, const fs::path& first_record,
                              const fs::path& book_path);

}  // namespace qorel
