#include "formats/record_copies.h"

#include <algorithm>
#include <system_error>

#include "platform/digest.h"

namespace qorel {
namespace {

constexpr std::string_view record_extension = ".upd";
constexpr std::string_view pending_extension = ".pending";
constexpr std::size_t copy_mark_digits = 8;

bool something_at(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(system_path(path), ignored);
}

bool is_file(const fs::path& path) {
  std::error_code ignored;
  return fs::is_regular_file(system_path(path), ignored);
}

// The first record's name without ".upd": what its copies' names begin with.
std::string record_stem(const fs::path& first_record) {
  std::string name = path_string(first_record.filename());
  if (name.ends_with(record_extension)) name.resize(name.size() - record_extension.size());
  return name;
}

// "~" and 8 hex digits and ".upd": the end of a copy's record name.
std::string copy_ending(std::string_view hex) {
  // Appended piece by piece: mingw-w64's g++ 12 takes "~" + std::string for an overlapping copy.
  std::string ending = "~";
  ending.append(hex);
  ending.append(record_extension);
  return ending;
}

bool is_copy_record_name(const std::string& name, const std::string& stem) {
  const std::size_t ending_size = 1 + copy_mark_digits + record_extension.size();
  if (name.size() <= ending_size || !name.ends_with(record_extension)) return false;
  const std::string_view ending = std::string_view(name).substr(name.size() - ending_size);
  if (ending.front() != '~') return false;
  const std::string_view hex = ending.substr(1, copy_mark_digits);
  if (!std::all_of(hex.begin(), hex.end(),
                   [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
    return false;
  return fit_file_name(stem, ending) == name;
}

// One record of the title as it lies in the data folder.
struct sibling {
  fs::path path;
  std::optional<update_record> record;  // absent: unreadable, or only its pending record is there
  bool pending_only = false;
};

sibling sibling_at(const fs::path& path) {
  sibling s{path, std::nullopt, false};
  if (!something_at(path)) {
    s.pending_only = true;
    return s;
  }
  try {
    s.record = read_update_record(path);
  } catch (const record_error&) {
    // Left for the update, which reports it when this is the record it takes.
  }
  return s;
}

// The files beside `first_record`, listed at any length (past 260 characters the runtime's own
// listing on Windows gives another folder's); none when the folder cannot be listed, as then no
// record of it can be read either.
std::vector<std::string> record_folder_names(const fs::path& first_record) {
  try {
    return file_names_in(first_record.parent_path());
  } catch (const file_error&) {
    return {};
  }
}

// The first record (when it or its pending record is there), then the copies' records in the
// order of their names.
std::vector<sibling> records_of_title(const fs::path& first_record) {
  std::vector<sibling> found;
  if (something_at(first_record) || something_at(pending_record_path(first_record)))
    found.push_back(sibling_at(first_record));
  const std::string stem = record_stem(first_record);
  std::vector<fs::path> copies;
  for (std::string name : record_folder_names(first_record)) {
    if (name.ends_with(pending_extension)) {
      name.resize(name.size() - pending_extension.size());
      if (something_at(first_record.parent_path() / to_path(name))) continue;
    }
    if (is_copy_record_name(name, stem))
      copies.push_back(first_record.parent_path() / to_path(name));
  }
  std::sort(copies.begin(), copies.end());
  copies.erase(std::unique(copies.begin(), copies.end()), copies.end());
  for (const fs::path& copy : copies) found.push_back(sibling_at(copy));
  return found;
}

// Whether the record names a book other than `book_path` that is still there.
bool names_other_book(const update_record& record, const fs::path& book_path) {
  return record.book_path && !record_names_book(record, book_path) && is_file(*record.book_path);
}

// The digest of the book, computed once and only when asked; nothing when it cannot be read.
class book_digest {
 public:
  explicit book_digest(const fs::path& book_path) : book_path_(book_path) {}
  bool matches(const update_record& record) {
    if (!record.save_sha256) return false;
    if (!computed_) {
      computed_ = true;
      try {
        digest_ = file_sha256(book_path_);
      } catch (const file_error&) {
        // An unreadable book matches no record; the update reports it.
      }
    }
    return digest_ && *digest_ == *record.save_sha256;
  }

 private:
  const fs::path& book_path_;
  bool computed_ = false;
  std::optional<std::string> digest_;
};

// A copy's record for `book_path` that no other copy holds.
fs::path free_copy_record(const fs::path& first_record, const fs::path& book_path) {
  constexpr unsigned attempts = 16;
  fs::path candidate;
  for (unsigned attempt = 0; attempt < attempts; ++attempt) {
    candidate = copy_record_path(first_record, book_path, attempt);
    const sibling s = sibling_at(candidate);
    if (s.pending_only) return candidate;  // nothing there, or a killed download of this book
    if (s.record && record_names_book(*s.record, book_path)) return candidate;
  }
  return candidate;
}

// A record in the folder of `first_record`, under any title, that holds the book's digest.
std::optional<sibling> record_with_digest(const fs::path& first_record, book_digest& digest) {
  for (const std::string& name : record_folder_names(first_record)) {
    if (!name.ends_with(record_extension)) continue;
    const sibling s = sibling_at(first_record.parent_path() / to_path(name));
    if (s.record && digest.matches(*s.record)) return s;
  }
  return std::nullopt;
}

}  // namespace

std::string recorded_book_path(const fs::path& book_path) {
  std::error_code error;
  fs::path absolute = fs::absolute(book_path, error);
  if (error) absolute = book_path;
  // One spelling for "/" and "\" on Windows, where a typed path may mix them.
  absolute.make_preferred();
  return path_string(absolute.lexically_normal());
}

bool record_names_book(const update_record& record, const fs::path& book_path) {
  if (!record.book_path) return false;
  if (recorded_book_path(*record.book_path) == recorded_book_path(book_path)) return true;
  std::error_code error;
  return fs::equivalent(system_path(*record.book_path), system_path(book_path), error) && !error;
}

fs::path copy_record_path(const fs::path& first_record, const fs::path& book_path,
                          unsigned attempt) {
  sha256_hasher hasher;
  hasher.update(recorded_book_path(book_path));
  if (attempt > 0) {
    hasher.update("#");
    hasher.update(std::to_string(attempt));
  }
  const std::string hex = hasher.finish_hex().substr(0, copy_mark_digits);
  return first_record.parent_path() /
         to_path(fit_file_name(record_stem(first_record), copy_ending(hex)));
}

fs::path own_record_path(const fs::path& first_record, const fs::path& book_path) {
  const std::vector<sibling> records = records_of_title(first_record);
  for (const sibling& s : records)
    if (s.record && record_names_book(*s.record, book_path)) return s.path;
  if (records.empty() || records.front().path != first_record) return first_record;
  const sibling& first = records.front();
  // A download killed before it wrote its record, or a record that cannot be read: replaced as
  // always.
  if (!first.record) return first_record;
  // An earlier version's record names no book: it is this book's when the book lies here and
  // still matches it.
  if (!first.record->book_path && is_file(book_path)) {
    book_digest digest(book_path);
    if (first.record->older || digest.matches(*first.record)) return first_record;
  }
  return free_copy_record(first_record, book_path);
}

record_lookup find_book_record(const fs::path& first_record, const fs::path& book_path) {
  const std::vector<sibling> records = records_of_title(first_record);
  record_lookup lookup;
  lookup.record = first_record;
  book_digest digest(book_path);
  const auto found = [&](record_match match, const sibling& s) {
    lookup.match = match;
    lookup.record = s.path;
    lookup.read = s.record;
    return lookup;
  };
  if (records.empty()) {
    if (const std::optional<sibling> renamed = record_with_digest(first_record, digest))
      return found(record_match::renamed, *renamed);
    return lookup;
  }

  // Its own record, the book as the program left it.
  for (const sibling& s : records)
    if (s.record && record_names_book(*s.record, book_path) && digest.matches(*s.record))
      return found(record_match::own, s);
  // A record of the book as it is, written where the book was before, or for another copy
  // whose text it holds (a book copied into the update folder, or copied back from it).
  const sibling* copied = nullptr;
  for (const sibling& s : records) {
    if (!s.record || !digest.matches(*s.record)) continue;
    if (!names_other_book(*s.record, book_path)) return found(record_match::moved, s);
    if (!copied) copied = &s;
  }
  if (copied) return found(record_match::copied, *copied);
  // Its own record, the book changed since.
  for (const sibling& s : records)
    if (s.record && record_names_book(*s.record, book_path)) return found(record_match::own, s);
  // A download of this book killed before it wrote its record: the update settles it.
  for (const sibling& s : records)
    if (s.pending_only &&
        (s.path == first_record || s.path == copy_record_path(first_record, book_path)))
      return found(record_match::own, s);
  // A record that may be this book's: an earlier version's, or one whose book is gone; the first
  // record before the copies'. One that cannot be read is reported by the update.
  for (const sibling& s : records)
    if (!s.pending_only && (!s.record || !names_other_book(*s.record, book_path)))
      return found(record_match::guessed, s);

  lookup.match = record_match::other_copies;
  for (const sibling& s : records)
    if (s.record && s.record->book_path) lookup.other_books.push_back(*s.record->book_path);
  if (lookup.other_books.empty()) lookup.match = record_match::none;
  return lookup;
}

fs::path take_record_for_book(const record_lookup& lookup, const fs::path& first_record,
                              const fs::path& book_path) {
  if (lookup.match == record_match::moved && lookup.read) {
    write_record_for_book(lookup.record, *lookup.read, book_path);
    return lookup.record;
  }
  if ((lookup.match == record_match::copied || lookup.match == record_match::renamed) &&
      lookup.read) {
    fs::path own = own_record_path(first_record, book_path);
    // Only a free name or a record of this book: the first record of an earlier version, say,
    // may be another copy's.
    const sibling there = sibling_at(own);
    if (!there.pending_only && !(there.record && record_names_book(*there.record, book_path)))
      own = free_copy_record(first_record, book_path);
    write_record_for_book(own, *lookup.read, book_path);
    return own;
  }
  return lookup.record;
}

}  // namespace qorel
