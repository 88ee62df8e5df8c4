#pragma once
// What a reader asks to be done to every chapter of a book besides its encoding. The download
// request carries it to the chapter loop, which applies it to every taken chapter in one step
// before the sink; it is recorded with the book (its update record, or inside the EPUB book) so
// that the book's updates apply the same. A new option is a field here, its name in the record,
// and its step in `apply_book_options`.

#include <optional>
#include <string>
#include <string_view>

#include "formats/recorded_options.h"
#include "site/book_page.h"

namespace qorel {

struct chapter_result;

struct book_options {
  // The OpenCC configuration that converts the whole book between Simplified and Traditional
  // characters ("s2t", ...); "none" keeps the text as the site gives it. Books and records made
  // before the option existed hold none, and read as "none".
  std::string convert = "none";
};

// The options that are not at their default, by name, for the book's records.
recorded_options options_record(const book_options& options);
// The options a record holds; a name this version does not know is left out, and one that is
// not recorded keeps its default.
book_options options_from_record(const recorded_options& record);

// `text`, which the program writes into the book (a notice, a heading), in the book's script.
std::string book_text_in_script(const book_options& options, std::string_view text);

// `markup` with only its text converted: tags, attributes, comments and character references
// stay byte for byte, so links and pictures lead where they did.
std::string book_markup_in_script(const book_options& options, std::string_view markup);

// The book page in the book's script, right after it is read and before anything is named or
// written after it: title (made file-name safe again after the conversion), information line,
// summary, author, preamble, volume titles and the chapters' link texts (so every chapter's
// title, and the titles an update compares with the saved book's, are in the book's script).
void convert_book_page(const book_options& options, book_page& page);

// Applies `options` to one chapter the loop fetched, in the `form` it was fetched in: its text,
// or the text of its markup, never the tags. Its title came from the converted directory.
void apply_book_options(const book_options& options, chapter_result& chapter, book_form form);

// Why a book whose options are `book` is not updated with the conversion `asked` (given on the
// command line): mixing scripts in one book is never right. Nothing when none was asked or it is
// the book's own.
std::optional<std::string> conversion_refusal(const book_options& book,
                                              const std::optional<std::string>& asked);

// The language tag of a book with `options`: the converted script's, else `site_language`.
std::string book_language(const book_options& options, std::string_view site_language);

}  // namespace qorel
