/*
 * Keeps a text book and its update record in step when a run is killed between or during appends.
 * Before bytes are added, a pending record notes the book's size, digest and last chapter as they
 * are and as they will be. Recovery compares the book with these digests, cuts off a partial
 * append if need be and writes the update record to match. It has to run before the next append,
 * which replaces the pending record.
 */
#include "update/update_journal.h"

#include <charconv>
#include <system_error>
#include <vector>

namespace qorel {
namespace {

// The pending record: one field per line, in the order of `pending_fields`.
struct pending_fields {
  std::string url;
  std::string encoding;
  std::string before_id;
  std::uintmax_t before_size = 0;
  std::string before_digest;
  std::string after_id;
  std::string after_digest;
};

// Ends every field with a line break, the last one too: `parse` counts only ended lines, so no
// field may contain one.
std::string serialise(const pending_fields& p) {
  return p.url + "\n" + p.encoding + "\n" + p.before_id + "\n" + std::to_string(p.before_size) +
         "\n" + p.before_digest + "\n" + p.after_id + "\n" + p.after_digest + "\n";
}

// Nothing when the file is not a whole pending record (a kill cannot tear it: it is replaced
// safely, but a user may have touched it).
std::optional<pending_fields> parse(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    // Lets a file saved with Windows line ends still parse.
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line += c;
    }
  }
  if (lines.size() != 7) return std::nullopt;
  pending_fields p{lines[0], lines[1], lines[2], 0, lines[4], lines[5], lines[6]};
  const std::string& size = lines[3];
  const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), p.before_size);
  // The number must fill its line: "12x" stops at the x and is refused, as are an empty line and a
  // number too large.
  if (error != std::errc{} || end != size.data() + size.size()) return std::nullopt;
  return p;
}

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace

fs::path pending_record_path(const fs::path& record_path) {
  fs::path pending = record_path;
  pending += ".pending";
  return pending;
}

append_journal::append_journal(fs::path book_path, fs::path record_path, std::string url,
                               std::string encoding, std::string chapter_id)
    : book_path_(std::move(book_path)),
      record_path_(std::move(record_path)),
      url_(std::move(url)),
      encoding_(std::move(encoding)),
      chapter_id_(std::move(chapter_id)) {
  // The whole book is read once here; later appends extend the running digest instead of reading
  // it again.
  const std::string book = read_file(book_path_);
  size_ = book.size();
  digest_.update(book);
}

void append_journal::append(std::string_view bytes, const std::string& chapter_id) {
  const pending_fields pending{
      url_, encoding_, chapter_id_, size_, digest_.hex_with(), chapter_id, digest_.hex_with(bytes)};
  // Must be on disk before the book is touched. With 1000 bytes in the book and 200 to add, a kill
  // after 50 leaves 1050; recovery finds the first 1000 matching `before_digest` and cuts the book
  // back to them.
  write_text(pending_record_path(record_path_), serialise(pending));
  append_bytes(book_path_, bytes);
  // Moves on only once the bytes are written, so that after a throw the fields still describe the
  // book before the append.
  size_ += bytes.size();
  digest_.update(bytes);
  chapter_id_ = chapter_id;
}

// Belongs after the update record is written: appending does not touch that record, and until then
// only the pending one tells how far the book has got.
void close_journal(const fs::path& record_path) {
  remove_quietly(pending_record_path(record_path));
}

journal_recovery recover_interrupted_update(const fs::path& book_path,
                                            const fs::path& record_path) {
  const fs::path pending_path = pending_record_path(record_path);
  std::error_code error;
  if (!fs::exists(pending_path, error)) return journal_recovery::none;
  const std::optional<pending_fields> pending = parse(read_file(pending_path));
  if (!pending) {
    remove_quietly(pending_path);
    return journal_recovery::not_matched;
  }

  const std::string digest = file_sha256(book_path);
  journal_recovery outcome = journal_recovery::not_matched;
  if (digest == pending->after_digest) {
    outcome = journal_recovery::moved_on;
  } else if (digest == pending->before_digest) {
    // Only a longer book can hold the old one plus part of an append; at equal size the digest
    // above would have matched.
    outcome = journal_recovery::held_back;
  } else if (fs::file_size(book_path) > pending->before_size &&
             file_sha256(book_path, pending->before_size) == pending->before_digest) {
    files().truncate(book_path, pending->before_size);
    outcome = journal_recovery::cut_back;
  }
  // A book matching neither state is left as it is, its update record too; just the pending record
  // goes.
  if (outcome != journal_recovery::not_matched) {
    const std::string& id =
        outcome == journal_recovery::moved_on ? pending->after_id : pending->before_id;
    write_update_record(record_path, pending->url, id, pending->encoding, book_path);
  }
  // Removed last: a kill before this repeats the recovery with the same chapter id, a book already
  // cut back now counting as `held_back`.
  remove_quietly(pending_path);
  return outcome;
}

}  // namespace qorel
