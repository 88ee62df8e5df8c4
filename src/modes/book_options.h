#pragma once
// What a reader asks to be done to every chapter of a book besides its encoding. The download
// request carries it to the chapter loop, which applies it to every taken chapter in one step
// before the sink; it is recorded with the book (its update record, or inside the EPUB book) so
// that the book's updates apply the same. A new option is a field here, its name in the record,
// and its step in `apply_book_options`.

#include "formats/recorded_options.h"

namespace qorel {

struct chapter_result;

struct book_options {
  // The OpenCC configuration that converts the book between Simplified and Traditional
  // characters ("s2t", ...); "none" keeps the text as the site gives it. Nothing converts yet:
  // the option is recorded and carried to updates.
  std::string convert = "none";
};

// The options that are not at their default, by name, for the book's records.
recorded_options options_record(const book_options& options);
// The options a record holds; a name this version does not know is left out, and one that is
// not recorded keeps its default.
book_options options_from_record(const recorded_options& record);

// Applies `options` to one chapter the loop took: its title and text (or the text of its markup,
// never the tags). No option changes a chapter yet.
void apply_book_options(const book_options& options, chapter_result& chapter);

}  // namespace qorel
