#include "store/chapter_store.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <vector>

#include "encoding/utf8.h"
#include "platform/file_lock.h"
#include "platform/lock_wait.h"

namespace qorel {
namespace {

constexpr std::string_view entry_extension = ".chapter";
// First line of every entry: the magic word, the book id and chapter id it was fetched for, and
// the content's length in bytes. An entry whose length does not match was not written whole.
constexpr std::string_view entry_magic = "qorel-chapter ";

// Ids name files: only short runs of digits may do that.
bool is_id(std::string_view id) { return id.size() <= 40 && is_decimal_digits(id); }

// The next blank-ended field of `line`, removed from it.
std::string_view take_field(std::string_view& line) {
  const std::size_t blank = line.find(' ');
  const std::string_view field = line.substr(0, blank);
  // The blank goes with the field: "12 34 5" gives "12" and leaves "34 5". Without a blank the
  // field is the whole rest and `line` becomes empty.
  line.remove_prefix(blank == std::string_view::npos ? line.size() : blank + 1);
  return field;
}

// What tidying needs to know of one book's store.
struct book_folder {
  fs::path path;
  std::string book_id;
  std::uintmax_t bytes = 0;
  // The minimum doubles as the mark for "no file measured yet", which `survey` checks at its end.
  fs::file_time_type newest = fs::file_time_type::min();
};

// Removes the temporary files a killed writer left (not one that another live process is
// writing now) and measures what stays.
book_folder survey(const fs::path& path) {
  book_folder book{path, path_string(path.filename())};
  std::error_code error;
  for (const fs::directory_entry& file : fs::directory_iterator(path, error)) {
    std::error_code ignored;
    if (is_entry_temporary(path_string(file.path().filename()))) {
      remove_unless_locked(file.path());
      continue;
    }
    const std::uintmax_t size = file.file_size(ignored);
    if (!ignored) book.bytes += size;
    const fs::file_time_type written = file.last_write_time(ignored);
    if (!ignored) book.newest = std::max(book.newest, written);
  }
  if (book.newest == fs::file_time_type::min()) book.newest = fs::last_write_time(path, error);
  return book;
}

// How long a download waits for another run's removal of its book's store, which holds the lock
// only while it removes one folder.
constexpr double in_use_wait_seconds = 5;
constexpr double in_use_wait_step_seconds = 0.02;

fs::path lock_path_of(const fs::path& store_folder, std::string_view book_id) {
  return store_folder / to_path(std::string(book_id) + ".lock");
}

// Removes the store of `book_id` in `store_folder` unless a download, of this run or another,
// holds it: false then. What cannot be removed stays.
bool remove_unless_in_use(const fs::path& store_folder, std::string_view book_id) {
  const fs::path lock_path = lock_path_of(store_folder, book_id);
  std::error_code ignored;
  try {
    std::optional<file_lock> removing = file_lock::try_lock(lock_path, lock_kind::exclusive);
    if (!removing) return false;
    fs::remove_all(store_folder / to_path(book_id), ignored);
  } catch (const file_error&) {
    // No lock file can be made beside the stores, so no download holds one.
    fs::remove_all(store_folder / to_path(book_id), ignored);
  }
  // The lock file goes too, unless a download has taken it meanwhile; one that finds it removed
  // takes a new one.
  remove_unless_locked(lock_path);
  return true;
}

// The lock file of a book whose store is gone (a download that never kept a chapter), unless a
// download holds it.
void remove_lock_without_store(const fs::path& file) {
  const fs::path name = file.filename();
  if (name.extension() != ".lock" || !is_id(path_string(name.stem()))) return;
  std::error_code error;
  if (!fs::exists(file.parent_path() / name.stem(), error) && !error) remove_unless_locked(file);
}

}  // namespace

// Book 12, chapter 34 and content "abc" give "qorel-chapter 12 34 3", an LF and "abc". The length
// counts bytes, not characters.
std::string entry_bytes(std::string_view book_id, std::string_view chapter_id,
                        std::string_view content) {
  std::string bytes = std::string(entry_magic) + std::string(book_id) + " " +
                      std::string(chapter_id) + " " + std::to_string(content.size()) + "\n";
  bytes += content;
  return bytes;
}

std::optional<std::string> entry_content(std::string_view bytes, std::string_view book_id,
                                         std::string_view chapter_id) {
  if (!bytes.starts_with(entry_magic)) return std::nullopt;
  const std::size_t line_end = bytes.find('\n');
  if (line_end == std::string_view::npos) return std::nullopt;
  std::string_view header = bytes.substr(entry_magic.size(), line_end - entry_magic.size());
  // The order matters: `||` works from left to right, so the book id is taken first and the
  // chapter id second, leaving only the length in `header`.
  if (take_field(header) != book_id || take_field(header) != chapter_id) return std::nullopt;
  std::size_t length = 0;
  const auto [end, error] = std::from_chars(header.data(), header.data() + header.size(), length);
  // The number must fill the rest of the header, and exactly that many bytes must follow the LF.
  // With 25 bytes and the LF at index 21, 25 - 21 - 1 = 3 must be the stated length.
  if (error != std::errc{} || end != header.data() + header.size() ||
      bytes.size() - line_end - 1 != length)
    return std::nullopt;
  const std::string_view content = bytes.substr(line_end + 1);
  if (!utf8::is_valid(content)) return std::nullopt;
  return std::string(content);
}

std::string entry_file_name(std::string_view chapter_id) {
  return std::string(chapter_id) + std::string(entry_extension);
}

// True for digits, the extension and at least one more character: "34.chapter.x" is temporary,
// while "34.chapter" is a finished entry and must not match, since `survey` deletes what does.
bool is_entry_temporary(std::string_view name) {
  const std::size_t digits = name.find_first_not_of("0123456789");
  if (digits == 0 || digits == std::string_view::npos) return false;
  name.remove_prefix(digits);
  return name.size() > entry_extension.size() && name.starts_with(entry_extension);
}

void tidy_chapter_store(const fs::path& folder, fs::file_time_type now, const store_limits& limits,
                        std::string_view keep_book) {
  std::vector<book_folder> books;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    std::error_code ignored;
    if (entry.is_directory(ignored))
      books.push_back(survey(entry.path()));
    else
      remove_lock_without_store(entry.path());
  }
  const auto kept = [&](const book_folder& book) { return book.book_id == keep_book; };

  std::erase_if(books, [&](const book_folder& book) {
    return !kept(book) && now - book.newest > limits.max_age &&
           remove_unless_in_use(folder, book.book_id);
  });

  std::uintmax_t total = 0;
  for (const book_folder& book : books) total += book.bytes;
  std::sort(books.begin(), books.end(),
            [](const book_folder& a, const book_folder& b) { return a.newest < b.newest; });
  for (const book_folder& book : books) {
    if (total <= limits.max_bytes) break;
    if (kept(book) || !remove_unless_in_use(folder, book.book_id)) continue;
    total -= book.bytes;
  }
}

chapter_store::chapter_store(const fs::path& folder, std::string_view book_id,
                             std::uintmax_t byte_budget, std::optional<file_lock> in_use)
    : folder_(folder / to_path(book_id)),
      book_id_(book_id),
      byte_budget_(byte_budget),
      in_use_(std::move(in_use)) {}

std::optional<std::string> chapter_store::find(std::string_view chapter_id) const {
  if (!is_id(chapter_id)) return std::nullopt;
  const fs::path entry = folder_ / to_path(entry_file_name(chapter_id));
  std::error_code error;
  if (!fs::is_regular_file(entry, error)) return std::nullopt;
  std::optional<std::string> content;
  try {
    content = entry_content(read_file(entry), book_id_, chapter_id);
  } catch (const file_error&) {
  }
  // An unreadable entry and one that fails the check both arrive here empty. Removing the file
  // lets the chapter count as not stored from now on.
  if (!content) fs::remove(entry, error);
  return content;
}

void chapter_store::discard(std::string_view chapter_id) {
  if (!is_id(chapter_id)) return;
  std::error_code ignored;
  fs::remove(folder_ / to_path(entry_file_name(chapter_id)), ignored);
}

void chapter_store::keep(std::string_view chapter_id, std::string_view content) {
  if (!is_id(chapter_id)) return;
  const std::string bytes = entry_bytes(book_id_, chapter_id, content);
  // An entry over the budget is skipped quietly, and a smaller one may still fit later. This check
  // also keeps the unsigned subtraction below from wrapping.
  if (bytes.size() > byte_budget_) return;
  try {
    std::error_code error;
    fs::create_directories(folder_, error);
    write_cache_bytes(folder_ / to_path(entry_file_name(chapter_id)), bytes);
    // Charged only after the write went through. Writing the same chapter again is charged again,
    // as the replaced size is not given back.
    byte_budget_ -= bytes.size();
  } catch (const file_error&) {
    // The chapter is in the download's hands; only the resume of this one chapter is lost.
  }
}

void chapter_store::finish() {
  if (!complete_) return;
  in_use_.reset();
  remove_unless_in_use(folder_.parent_path(), book_id_);
}

std::optional<chapter_store> open_chapter_store(const fs::path& folder, std::string_view book_id,
                                                const store_limits& limits) {
  if (folder.empty() || !is_id(book_id)) return std::nullopt;
  std::uintmax_t used = 0;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code ignored;
    if (it->is_regular_file(ignored)) used += it->file_size(ignored);
  }
  std::optional<file_lock> in_use;
  try {
    fs::create_directories(folder, error);
    in_use = lock_waiting(lock_path_of(folder, book_id), lock_kind::shared, in_use_wait_seconds,
                          in_use_wait_step_seconds);
  } catch (const file_error&) {
    // No lock file can be made beside the stores: nothing can be kept there either.
  }
  return chapter_store(folder, book_id, used < limits.max_bytes ? limits.max_bytes - used : 0,
                       std::move(in_use));
}

}  // namespace qorel
