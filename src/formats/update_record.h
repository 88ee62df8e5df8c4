#pragma once
// The update record of a text book: a small file "<title>.upd" in the data folder naming the
// book page, the last chapter, the encoding and the SHA-256 digest of the book file.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace qorel {

struct update_record {
  std::string last_update_time;
  std::string url;
  std::string last_chapter_id;  // digits, or "None"
  std::string encoding;
  std::optional<std::string> save_sha256;  // absent in older four-line records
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

// The record a download writes for the book at `book_path` with this title: "<title>.upd" for a
// book under its default name "<title>.txt" (or a name without ".txt", which no update takes),
// else the record the update looks for, named after the book file.
fs::path download_record_path(const fs::path& data_folder, const std::string& title,
                              const fs::path& book_path);

// SHA-256 of the file's bytes as 64 lower-case hexadecimal digits (read in 4096-byte pieces);
// with `limit`, of its first `limit` bytes only.
std::string file_sha256(const fs::path& path, std::optional<std::uintmax_t> limit = {});

// Writes the five lines (time, url, last chapter id or "None", encoding, digest of `book_path`)
// with the platform's line break, replacing the record through a temporary file.
void write_update_record(const fs::path& record_path, const std::string& url,
                         const std::optional<std::string>& last_chapter_id,
                         const std::string& encoding, const fs::path& book_path);

// The same record with a given digest: the book it describes is not the file as it stands.
void write_update_record_with_digest(const fs::path& record_path, const std::string& url,
                                     const std::optional<std::string>& last_chapter_id,
                                     const std::string& encoding, const std::string& digest);

// Throws `record_error`.
update_record read_update_record(const fs::path& record_path);

}  // namespace qorel
