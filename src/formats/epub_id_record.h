#pragma once
// The id record of an EPUB book, "metadata.yaml": the book id the update reads to find the book
// on the site. Written by the download into every book, read back by the update.

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "formats/recorded_options.h"
#include "platform/failure_cause.h"

namespace qorel {

inline constexpr std::string_view id_record_item_id = "yaml";
inline constexpr std::string_view id_record_file_name = "metadata.yaml";

// `qrid: '<id>'` with the id as a quoted YAML string, or unquoted when `as_number` (a record that
// held a number keeps it); then, only when any is set, the book's `options` as a mapping of
// quoted texts.
std::string id_record_text(std::string_view book_id, bool as_number = false,
                           const recorded_options& options = {});

// The id record did not give a book id. yaml-cpp's own words, if any, are in `words`.
struct id_record_error : std::runtime_error, library_words {
  explicit id_record_error(const std::string& cause, std::string library = {})
      : std::runtime_error(cause), library_words{std::move(library)} {}
};

struct book_id_record {
  std::string id;
  bool as_number = false;    // the record held a plain number, not a quoted text
  recorded_options options;  // none in records without options
};

// The book id of the record `bytes`: digits only, since it goes into a page address; and the
// book's options. Throws `id_record_error` (also for options that are no mapping of texts: an
// update without them would change how its new chapters read, and for text that is no YAML).
book_id_record read_id_record(const std::string& bytes);

}  // namespace qorel
