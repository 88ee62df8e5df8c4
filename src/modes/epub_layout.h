#pragma once
// The layout of every EPUB book the program writes: items, names, ids, table of contents and
// reading order. The EPUB download builds books with it and the EPUB update rebuilds them with
// it, so both name their pages the same way; the few things in which the two differ are passed
// in as a `layout_style`.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "epub/epub_book.h"

namespace qorel {

struct layout_style {
  std::string font_media_type;
  bool id_record_last = false;  // false: right after the cover; true: after the NCX and nav
  bool rename_chapter_titles = true;
  std::string progress_label;
};

// The download's style and the update's.
const layout_style& download_style();
const layout_style& update_style();

// What the book page gives for the book's metadata and intro page.
struct book_details {
  std::string book_id;  // digits; names the book's unique identifier
  std::string page_url;
  std::string title;
  std::string author_name;
  std::string intro;
  std::string cover;  // image bytes as downloaded
};

// The three asset files every book embeds. The font is large: the writer reads it from its
// file while writing the book, so it is never held in memory.
struct book_assets {
  std::string font_path;
  std::string page_styles;
  std::string stylesheet;
};

// Finds the assets through `asset_path` and reads the style sheets. Throws `file_error` when
// one is missing.
book_assets read_book_assets();

// The id record "metadata.yaml": `qrid: '<id>'` with the id as a quoted YAML string, or unquoted
// when `as_number` (a record that held a number keeps it).
std::string id_record_text(std::string_view book_id, bool as_number = false);

inline constexpr std::string_view id_record_item_id = "yaml";
inline constexpr std::string_view id_record_file_name = "metadata.yaml";

// "chapter_{volume}_{position}.xhtml", both counted from 1.
std::string chapter_file_name(int volume, int position);

// The heading that opens every chapter page's body, on one line: <h2 class="titlecss">...</h2>.
std::string chapter_heading(std::string_view chapter_title);

// Body markup of a stored page for a new page: as stored when it is well-formed XHTML (the
// pages we write are), otherwise rewritten by `to_xhtml_fragment`, so that a damaged or foreign
// page never breaks the new book.
std::string reusable_markup(std::string body);

// A book being built: the book itself and the volume section being filled.
struct book_in_progress {
  epub_book book;
  layout_style style;
  std::string id_record;
  std::vector<epub_toc_entry> section;  // entries of the current volume
  bool section_has_first_page = false;
};

// Cover, metadata, (id record), intro page, font and style sheets; the table of contents
// begins with "简介" and the reading order with the navigation document and the intro page.
book_in_progress start_book(const book_details& details, const book_assets& assets,
                            const layout_style& style, std::string id_record);

// Adds the page of one chapter: the heading holding `chapter_title`, then `body_markup`, which
// must already be well-formed XHTML. The page joins the book (compressed at once, so that books
// of thousands of chapters stay small in memory), the reading order and the current volume's
// section.
void add_chapter(book_in_progress& book, int volume, int position, std::string_view chapter_title,
                 std::string_view body_markup);

// Closes the current volume: its section, titled `volume_title` and holding the pages added
// since the last call, joins the table of contents.
void end_volume(book_in_progress& book, int volume, std::string_view volume_title);

// NCX, navigation document (and the id record, in the update's style): the book is complete.
epub_book finish_book(book_in_progress&& book);

}  // namespace qorel
