#pragma once
// The chapter store: every chapter's content, as the content API returned it, kept in the data
// folder ("chapters/{book id}/{chapter id}.chapter") from the moment it arrives until its book
// has been saved complete. A download that was interrupted, killed or crashed takes the chapters
// it already fetched from here instead of requesting them again.
//
// An entry names the book and the chapter it was fetched for and is used for that pair only. It
// is written through a temporary file and a rename, so a killed process leaves only whole entries
// and, at worst, a temporary file that the next run removes. The store is a cache whose damage is
// detected: entries are not flushed to disk, and one that is not whole, not UTF-8 or made for
// another pair (a power cut, an earlier version's entry) is discarded and its chapter fetched
// again.
//
// Runs at once share the store: a download holds its book's lock file ("chapters/{book id}.lock")
// shared for as long as it uses the store, and a book's store is removed (by the start-up tidy
// of another run, or when a download saved it complete) only under that lock held exclusively,
// so never while another run's download of the book may still take chapters from it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_lock.h"
#include "platform/files.h"

namespace qorel {

struct store_limits {
  std::chrono::hours max_age{24 * 7};                  // a book's store unused this long goes
  std::uintmax_t max_bytes = std::uintmax_t{1} << 30;  // the whole store never holds more
};

// Removes the store's stale temporary files, every book's store whose newest entry is older than
// `limits.max_age` at `now`, and then the oldest books' stores until the whole store is within
// `limits.max_bytes`. `keep_book` (a book id) is never removed: its download is under way; nor is
// a book that another run's download holds. Never throws; what cannot be removed stays.
void tidy_chapter_store(const fs::path& folder, fs::file_time_type now,
                        const store_limits& limits = {}, std::string_view keep_book = {});

// The store of one book during one download. Not copyable: one download owns it.
class chapter_store {
 public:
  // The store of `book_id` (digits) in `folder`, allowed `byte_budget` more bytes; `in_use`, the
  // book's lock held shared, is kept until the store is finished.
  chapter_store(const fs::path& folder, std::string_view book_id, std::uintmax_t byte_budget,
                std::optional<file_lock> in_use = std::nullopt);
  chapter_store(const chapter_store&) = delete;
  chapter_store& operator=(const chapter_store&) = delete;
  chapter_store(chapter_store&&) = default;
  chapter_store& operator=(chapter_store&&) = default;

  // The stored content of `chapter_id`; nothing when it was never stored. A damaged entry is
  // removed and gives nothing.
  std::optional<std::string> find(std::string_view chapter_id) const;

  // Removes the entry of `chapter_id`: its content is of no use (no article in it).
  void discard(std::string_view chapter_id);

  // Stores `content` for `chapter_id`. A failure to write (a full disk) is no failure of the
  // download, which has the chapter in memory: the entry is then simply missing.
  void keep(std::string_view chapter_id, std::string_view content);

  // A chapter of the run was skipped: the book is saved incomplete, so its store stays.
  void note_skipped() { complete_ = false; }

  // The book has been saved: its store goes unless a chapter was skipped, or another run's
  // download of the book still holds it.
  void finish();

  const fs::path& folder() const { return folder_; }

 private:
  fs::path folder_;
  std::string book_id_;
  std::uintmax_t byte_budget_;
  bool complete_ = true;
  std::optional<file_lock> in_use_;  // the book's lock, held shared while this download runs
};

// The store of `book_id` in `folder` (the program tidies the store once at start-up, with
// `tidy_chapter_store`), holding the book's lock shared: nothing when `folder` is empty or the id
// is not digits. Waits a moment while another run removes the book's store (Ctrl+C ends the
// wait as it ends any pause); a store whose lock cannot be had is used without it.
std::optional<chapter_store> open_chapter_store(const fs::path& folder, std::string_view book_id,
                                                const store_limits& limits = {});

// An entry's bytes as stored for `content` of the chapter `chapter_id` of `book_id`, and the
// content read back from them: nothing when they are damaged or made for another pair.
std::string entry_bytes(std::string_view book_id, std::string_view chapter_id,
                        std::string_view content);
std::optional<std::string> entry_content(std::string_view bytes, std::string_view book_id,
                                         std::string_view chapter_id);

// The store's file name of an entry, and whether `name` is a temporary file of one.
std::string entry_file_name(std::string_view chapter_id);
bool is_entry_temporary(std::string_view name);

}  // namespace qorel
