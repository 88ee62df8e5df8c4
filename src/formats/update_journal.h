#pragma once
// Keeps a text book and its update record in step while an update appends chapters, so that a
// kill, a power cut or a full disk at any moment never makes the next update append a chapter
// twice or skip one.
//
// Before each chapter is appended, a pending record beside the update record ("X.upd.pending")
// describes the book before and after that append. The update record itself is rewritten only
// when the update ends, and the pending record is removed after it. The next update first
// settles a pending record that a killed run left: the book matches the state after the append
// (the record is moved forward), the state before it (the record stays there), or the state
// before followed by a torn piece of the chapter (the piece is cut off). Anything else at the
// book's end is the reader's own text and is never cut.
//
// A download that replaces a book and writes its record uses the same pending record, so that
// a kill between the two leaves a pair the next update puts right.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "formats/update_record.h"
#include "platform/digest.h"
#include "platform/files.h"

namespace qorel {

// One state of the book in a pending record: the chapter the record names then (empty in the
// state before a download: the record is then left as it is), and the book's size and digest.
struct pending_state {
  std::string chapter_id;
  std::uintmax_t size = 0;
  std::string digest;
};

// Writes the pending record of the update record at `record_path`: the book goes from `before`
// to `after` by appending `piece` (empty when the whole book is replaced). A download gives the
// options of the book it writes, which the record settled after a kill then holds; an append
// gives none and the record keeps its own.
void write_pending_record(const fs::path& record_path, const pending_state& before,
                          const pending_state& after, const std::string& url,
                          const std::string& encoding, std::string_view piece,
                          const std::optional<recorded_options>& options = std::nullopt);

class append_journal {
 public:
  // Reads the book once for its size and digest. `chapter_id` is what the record names now.
  append_journal(fs::path book_path, fs::path record_path, std::string url, std::string encoding,
                 std::string chapter_id);

  // Appends `bytes` (one chapter, whose id is `chapter_id`) to the book. Throws `file_error`
  // with the book exactly as it was before the call.
  void append(std::string_view bytes, const std::string& chapter_id);

 private:
  fs::path book_path_;
  fs::path record_path_;
  std::string url_;
  std::string encoding_;
  std::string chapter_id_;
  std::uintmax_t size_ = 0;
  sha256_hasher digest_;
};

// Removes the pending record once the update record has been written.
void close_journal(const fs::path& record_path);

enum class journal_recovery {
  none,         // no pending record: book and record are in step
  moved_on,     // the book holds the interrupted chapter: the record now names it
  held_back,    // the book stopped before the chapter: the record names the one before it
  cut_back,     // the book ended in a torn piece of the chapter: cut off, record as held_back
  not_matched,  // the book matches neither state (the user changed it): the book is left, the
                // record names the state the book begins with, with that state's digest
};

// Settles what a killed update left. Throws `file_error` when the book cannot be read or the
// record or book cannot be written; the pending record then stays for the next try.
journal_recovery recover_interrupted_update(const fs::path& book_path, const fs::path& record_path);

}  // namespace qorel
