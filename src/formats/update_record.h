#pragma once
// The update record of a text book: a small file "<title>.upd" in the data folder naming the
// book page, the last chapter, the encoding and the SHA-256 digest of the book file, and then the
// book file itself, so that each copy of a title finds its own record (formats/record_copies.h).

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "formats/recorded_options.h"
#include "platform/files.h"

namespace qorel {

struct update_record {
  std::string last_update_time;
  std::string url;
  std::string last_chapter_id;  // digits, or "None"
  std::string encoding;
  std::optional<std::string> save_sha256;  // absent in older four-line records
  // The absolute path of the book the record describes; absent in records of earlier versions,
  // which stop after the digest.
  std::optional<fs::path> book_path;
  // The book's options, on a seventh line written only when one is set; none in records without
  // that line.
  recorded_options options;
  bool damaged = false;  // last chapter id is "None": no update can continue from it
  bool older = false;    // fewer than five lines: no digest to compare
};

// A record that cannot be read or holds fewer than four lines.
struct record_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A book file's update record: the file name with every ".txt" made ".upd", in `data_folder`.
// This is how the update finds a book's record.
fs::path record_path_for(const fs::path& data_folder, std::string_view book_file_name);
// The book's name in messages: the file name with every ".txt" removed.
std::string novel_name_for(std::string_view book_file_name);

// The record a download writes for the book at `book_path` with this title. The first copy's
// record is "<title>.upd" for a book under its default name "<title>.txt" (or a name without
// ".txt", which no update takes), else the record the update looks for, named after the book
// file; a copy of the same title elsewhere (another folder, another encoding) keeps a record of
// its own beside it (`own_record_path` in formats/record_copies.h).
fs::path download_record_path(const fs::path& data_folder, const std::string& title,
                              const fs::path& book_path);

// SHA-256 of the file's bytes as 64 lower-case hexadecimal digits (read in 4096-byte pieces);
// with `limit`, of its first `limit` bytes only.
std::string file_sha256(const fs::path& path, std::optional<std::uintmax_t> limit = {});

// Writes the lines (time, url, last chapter id or "None", encoding, digest of `book_path`, the
// absolute path of `book_path`, and when any is set the book's `options`) with the platform's
// line break, replacing the record through a temporary file. Readers of earlier versions take
// the first five lines and ignore the rest; the path and the options are written in ASCII
// (percent-encoded) so that any text encoding reads the file.
void write_update_record(const fs::path& record_path, const std::string& url,
                         const std::optional<std::string>& last_chapter_id,
                         const std::string& encoding, const fs::path& book_path,
                         const recorded_options& options = {});

// The same record with a given digest: the book it describes is not the file as it stands.
void write_update_record_with_digest(const fs::path& record_path, const std::string& url,
                                     const std::optional<std::string>& last_chapter_id,
                                     const std::string& encoding, const std::string& digest,
                                     const fs::path& book_path,
                                     const recorded_options& options = {});

// The options line of a record: "options:" and the options as "name=value" pairs joined by "&",
// percent-encoded but for letters, digits and "-._".
std::string options_line(const recorded_options& options);
// The options of such a line; none for a line without the prefix (one the reader added, say).
// Throws `record_error`, naming `record_path`, for a line with it that holds no options.
recorded_options read_options_line(std::string_view line, const fs::path& record_path);

// The options of the record at `record_path`; none when it cannot be read (a record that a
// rewrite replaces keeps the book's options).
recorded_options options_of_record(const fs::path& record_path);

// `record` as it was read, its time and digest kept, naming the book at `book_path`: the record
// of a book that was moved, or the first record of a copy. `record` holds a digest.
void write_record_for_book(const fs::path& record_path, const update_record& record,
                           const fs::path& book_path);

// The pending record beside the update record at `record_path` (formats/update_journal.h): its
// name followed by ".pending".
fs::path pending_record_path(const fs::path& record_path);

// Throws `record_error`, also for an options line that cannot be read (an update without the
// book's options would change how its new chapters read).
update_record read_update_record(const fs::path& record_path);

}  // namespace qorel
