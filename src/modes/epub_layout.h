#pragma once
// The layout of every EPUB book the program writes: items, names, ids, table of contents and
// reading order. The EPUB download builds books with it and the EPUB update rebuilds them with
// it, so both name their pages the same way; the few things in which the two differ are passed
// in as a `layout_style`.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "epub/book_characters.h"
#include "epub/epub_book.h"
#include "epub/font_subset.h"
#include "epub/xhtml.h"
#include "formats/chapter_page.h"
#include "formats/epub_id_record.h"
#include "modes/book_options.h"
#include "modes/chapter_loop.h"
#include "site/book_page.h"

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
  std::string book_id;   // digits
  std::string page_url;  // the canonical book page address
  std::string title;
  std::string author_name;
  std::string intro;
  std::string cover;  // bytes as downloaded: a JPEG, PNG, GIF or WebP image, or anything else
  // The book's unique identifier; when empty, the name-based UUID of `page_url`, the same on
  // every download and update of the book.
  std::string identifier;  // The book's options: its script is the one of its metadata, language
                           // and the program's own
  // headings (the page's texts above are in it already, see `convert_book_page`).
  book_options options;
};

// What every book embeds: the complete font it takes its subset from, and the two style sheets.
struct book_assets {
  std::shared_ptr<const font_face> font;
  std::string page_styles;
  std::string stylesheet;
};

// Loads the font (`book_font_source`) and reads the style sheets found through `asset_path`.
// Throws `file_error` when one is missing or the font cannot be read.
book_assets read_book_assets();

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
  std::set<std::string> image_names;  // file names of the illustrations in the book
  // Illustration addresses asked for so far: the file name of the copy in the book, or nothing
  // when it could not be had (asked once per book, however many pages show it).
  std::map<std::string, std::optional<std::string>> image_addresses;
  picture_tally pictures;  // of the pages so far, for the book's accessibility metadata
  book_options options;    // the book's, for the texts the program adds at its end
  std::shared_ptr<const font_face> font;
  book_characters characters;  // shown by the pages so far, for the font's subset
};

// Cover, metadata, (id record), intro page, font and style sheets; the table of contents
// begins with "简介" and the reading order with the navigation document and the intro page.
// The navigation document stands outside the linear order: readers open the book on the intro
// page, its landmark "bodymatter", and find the contents, landmark "toc", from their menu.
// The cover is stored as `book_picture_of` makes it ("image.jpg" for a JPEG, else "image" with
// the kind's extension); bytes that are no whole picture leave the book without cover, with a
// yellow line. The intro page gives every line of the summary a paragraph of its own.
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

// The sections of the chapter loop for `volumes`, one per volume: a volume without title takes
// the book's title, both printed above its bar and in the table of contents.
std::vector<chapter_section> volume_sections(const std::vector<volume_entry>& volumes,
                                             const std::string& book_title);

// The number of chapters in `volumes`.
std::size_t chapter_count(const std::vector<volume_entry>& volumes);

// The chapter loop's work for an EPUB book: chapters fetched in the markup form, the progress
// label of the style, a page added for each chapter taken, and each volume closed at its end. A
// fetched chapter's markup is made well-formed for its page there, its illustrations downloaded
// (relative links are relative to the chapter's own page, its entry's link from `page_url`); a
// reused page is taken as it is. Entries given nothing get no page, but their positions stay used.
chapter_loop_job epub_loop_job(book_in_progress& book, const std::string& page_url);

// NCX, navigation document (and the id record, in the update's style), the accessibility
// metadata of the pages added, and the font: the subset holding every character of the pages,
// the table of contents and the titles. The book is complete. Throws `font_error` when the
// subset cannot be made.
epub_book finish_book(book_in_progress&& book);

}  // namespace qorel
