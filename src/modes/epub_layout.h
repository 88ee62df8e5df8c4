#pragma once
// The layout of every EPUB book the program writes: items, names, ids, table of contents and
// reading order. The EPUB download builds books with it and the EPUB update rebuilds them with
// it, so both name their pages the same way; the few things in which the two differ are passed
// in as a `layout_style`.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "epub/epub_book.h"
#include "modes/book_report.h"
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
  std::string identifier;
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
  std::set<std::string> image_names;  // file names of the illustrations in the book
  // Illustration addresses asked for so far: the file name of the copy in the book, or nothing
  // when it could not be had (asked once per book, however many pages show it).
  std::map<std::string, std::optional<std::string>> image_addresses;
  // The directory's chapters, those taken (fetched or reused) and those skipped so far, and
  // what stopped the chapter loop.
  book_report counts;
};

// Cover, metadata, (id record), intro page, font and style sheets; the table of contents
// begins with "简介" and the reading order with the navigation document and the intro page.
// The cover is stored as the kind of image its bytes are ("image.jpg" for a JPEG, else "image"
// with the kind's extension); bytes that are no image leave the book without cover, with a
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

// One chapter's page as the caller made it: its title and its body markup, which must already be
// well-formed XHTML.
struct chapter_page {
  std::string title;
  std::string body_markup;
  bool reused = false;  // taken from the book being updated, not fetched
};

using make_chapter_page =
    std::function<std::optional<chapter_page>(int volume, int position, const chapter_entry&)>;

// The chapter pages of every volume, in directory order, volumes and positions counted from 1:
// prints the volume's title, then, under a progress bar with the style's label, asks
// `make_page` for each entry's page, adds it and prints "已获取 {title}" above the bar. An entry
// given nothing gets no page, but its position stays used, and counts as skipped. Each volume's
// section closes the volume. A volume without title takes the book's title, both printed and in
// the table of contents. Throws what `make_page` throws.
void add_volume_pages(book_in_progress& book, const std::vector<volume_entry>& volumes,
                      const make_chapter_page& make_page);

// `add_volume_pages`, with the handling both the download and the update give its failures: any
// failure, and Ctrl+C, is reported as "发生异常: \n{e}" (nothing after the line break for Ctrl+C)
// and gives false, after which nothing of the book is written; `book.counts` holds the cause.
bool add_volumes(book_in_progress& book, const std::vector<volume_entry>& volumes,
                 const make_chapter_page& make_page);

// The report of the EPUB book `book_id` titled `title`, its counts taken from `book` after
// `add_volumes` gave `gathered`: failed when it gave false.
book_report epub_report(book_in_progress& book, bool gathered, const std::string& book_id,
                        const std::string& title);

// NCX, navigation document (and the id record, in the update's style): the book is complete.
epub_book finish_book(book_in_progress&& book);

}  // namespace qorel
