/*
 * Assembles an EPUB book in memory, step by step, on one `book_in_progress` that every step
 * shares. `start_book` lays down the fixed items, `add_chapter` appends pages and collects their
 * entries in the current section, `end_volume` moves that section into the table of contents, and
 * `finish_book` adds the navigation items and the font subset. `epub_loop_job` hands the two
 * middle steps to the chapter loop as callbacks. Pages feed their characters and pictures into
 * running tallies as they are added, so the font and the accessibility metadata can only be
 * settled at the end.
 */
#include "modes/epub_layout.h"

#include <libxml/parser.h>

#include <memory>
#include <utility>

#include "epub/accessibility.h"
#include "epub/book_uuid.h"
#include "epub/epub_writer.h"
#include "epub/href.h"
#include "epub/image_convert.h"
#include "epub/image_kind.h"
#include "epub/xhtml.h"
#include "modes/book_font.h"
#include "modes/epub_images.h"
#include "platform/console.h"
#include "platform/files.h"
#include "site/book_reference.h"
#include "site/text_helpers.h"

namespace qorel {
namespace {

constexpr std::string_view kFontName = "HarmonyOS_Sans_SC_Regular.ttf";
constexpr std::string_view kXhtml = "application/xhtml+xml";
// `start_book` pairs these by index with the sheets of `book_assets`: entry 0 holds `page_styles`,
// entry 1 `stylesheet`. Reordering the list means reordering those two calls as well.
const std::vector<std::string> kPageStyles = {"style/page_styles.css", "style/stylesheet.css"};

// Takes its strings by value and moves them in, so a caller that is done with large data, such as
// the cover's bytes, can hand it over without a copy. The new item is the last one of the book,
// and callers reach it through `items.back()` straight afterwards.
void add_item(epub_book& book, std::string id, std::string file_name, std::string media_type,
              std::string data, std::string properties = {}) {
  epub_item& item = book.items.emplace_back();
  item.id = std::move(id);
  item.file_name = std::move(file_name);
  item.media_type = std::move(media_type);
  item.data = std::move(data);
  item.properties = std::move(properties);
}

void add_id_record(book_in_progress& book) {
  add_item(book.book, std::string(id_record_item_id), std::string(id_record_file_name),
           "application/octet-stream", book.id_record);
}

// The summary's lines as paragraphs; blank lines give none. A summary without text still gets
// its (empty) paragraph.
std::string summary_paragraphs(std::string_view intro) {
  std::string markup;
  // Either character ends a line, so "a\r\nb" splits into "a", an empty line between "\r" and
  // "\n", and "b"; the empty one is skipped below, which leaves two paragraphs.
  while (!intro.empty()) {
    std::size_t end = intro.find_first_of("\r\n");
    std::string_view line = intro.substr(0, end);
    if (line.find_first_not_of(" \t") != std::string_view::npos)
      markup += "<p>" + escape_xml_text(line) + "</p>";
    // The last line has no break after it. Without this exit `end + 1` would wrap to 0, nothing
    // would be removed and the loop would never end.
    if (end == std::string_view::npos) break;
    intro.remove_prefix(end + 1);
  }
  return markup.empty() ? "<p></p>" : markup;
}

// Title and summary come from the site as text: they are escaped, never taken as markup.
// `cover_file` is empty for a book without cover.
std::string intro_page(const book_details& details, const std::string& cover_file,
                       const std::string& language) {
  xhtml_page page;
  page.title = "Introduction";
  page.language = language;
  page.stylesheet_hrefs = kPageStyles;
  if (!cover_file.empty())
    page.body_markup = "<img src=\"" + escape_xml_text(cover_file) + "\" alt=\"Cover Image\"/>";
  page.body_markup +=
      "<h1>" + escape_xml_text(details.title) + "</h1>" + summary_paragraphs(details.intro);
  return xhtml_document(page);
}

// The cover's file name for the kind of image it is.
std::string cover_file_name(const image_kind& kind) {
  return kind.media_type == "image/jpeg" ? "image.jpg" : "image" + std::string(kind.extension);
}

// True when `markup` is well-formed XHTML body content. libxml2's XML parser is strict:
// unclosed elements, unquoted attributes, bare "&", entities XML lacks (&nbsp;) and forbidden
// characters all fail.
bool well_formed(std::string_view markup) {
  // An XML document needs exactly one root element, while a page body may hold several elements or
  // bare text. The wrapper supplies the root and the XHTML namespace; an empty body passes too.
  std::string wrapped = "<div xmlns=\"http://www.w3.org/1999/xhtml\">";
  wrapped.reserve(wrapped.size() + markup.size() + 8);
  wrapped += markup;
  wrapped += "</div>";
  // Only whether a tree comes back matters; the smart pointer frees it. The options keep the
  // parser off the network and stop it from printing messages about markup that is merely being
  // tested.
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
      xmlReadMemory(wrapped.data(), static_cast<int>(wrapped.size()), nullptr, "UTF-8",
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      &xmlFreeDoc);
  return doc != nullptr;
}

// The navigation document's text: the book's title above the table of contents, the titles of
// its entries and of the landmarks.
void add_toc_characters(book_characters& characters, const std::vector<epub_toc_entry>& toc) {
  for (const epub_toc_entry& entry : toc) {
    characters.add_text(entry.title);
    add_toc_characters(characters, entry.children);
  }
}

// Chapter titles and page text are already in the tally when they were added as pages; the titles
// added here appear in the navigation. The font item is found by its id and by still being empty,
// so its id must stay the one `start_book` gives it.
void embed_font(book_in_progress& progress) {
  epub_book& book = progress.book;
  progress.characters.add_text(book.metadata.title);
  add_toc_characters(progress.characters, book.toc);
  for (const epub_landmark& landmark : book.landmarks) progress.characters.add_text(landmark.title);
  for (epub_item& item : book.items)
    if (item.id == "font" && item.data.empty() && progress.font)
      item.data = progress.font->subset(progress.characters);
}

}  // namespace

// The values follow the member order of `layout_style`: the id record goes right after the cover,
// and chapter titles pass through `rename`.
const layout_style& download_style() {
  static const layout_style style{"application/vnd.ms-opentype", false, true, "下载进度"};
  return style;
}

// Here the id record waits for `finish_book`, and chapter titles are used exactly as given.
const layout_style& update_style() {
  static const layout_style style{"application/x-font-ttf", true, false, "更新进度"};
  return style;
}

book_assets read_book_assets() {
  book_assets assets;
  // Held by a shared pointer, so books started from the same assets share one loaded face.
  assets.font = std::make_shared<const font_face>(book_font_source(), book_font_face_name);
  assets.page_styles = read_file(to_path(asset_path("page_styles.css")));
  assets.stylesheet = read_file(to_path(asset_path("stylesheet.css")));
  return assets;
}

book_in_progress start_book(const book_details& details, const book_assets& assets,
                            const layout_style& style, std::string id_record) {
  book_in_progress progress;
  progress.style = style;
  progress.id_record = std::move(id_record);
  progress.options = details.options;
  epub_book& book = progress.book;
  const auto in_script = [&details](std::string_view text) {
    return book_text_in_script(details.options, text);
  };

  book.metadata.identifier =
      details.identifier.empty() ? address_uuid_urn(details.page_url) : details.identifier;
  book.metadata.title = details.title;
  book.metadata.language = book_language(details.options, "zh-CN");
  book.metadata.creators = {details.author_name};
  book.metadata.description = details.intro;
  book.metadata.source = details.page_url;

  std::string cover_file;
  // When this fails, `cover_file` stays empty, which makes `intro_page` leave out its image, and
  // `cover_item_id` is not set.
  if (std::optional<book_picture> cover = book_picture_of(details.cover)) {
    cover_file = cover_file_name(cover->kind);
    add_item(book, "cover", cover_file, std::string(cover->kind.media_type),
             std::move(cover->bytes));
    book.cover_item_id = "cover";
  } else {
    print_yellow("封面不是图片，电子书将不带封面。");
  }
  // `finish_book` tests the same flag the other way round, so the record enters the book exactly
  // once.
  if (!style.id_record_last) add_id_record(progress);
  add_item(book, "intro", "intro.xhtml", std::string(kXhtml),
           intro_page(details, cover_file, book.metadata.language));
  // `back()` is the intro page only until the next item is added, so both tallies must be fed
  // before the font item below.
  progress.pictures.add(book.items.back().data);
  progress.characters.add_xhtml(book.items.back().data);
  // Filled by `finish_book`, once every character of the book is known.
  add_item(book, "font", "fonts/" + std::string(kFontName), style.font_media_type, "");
  progress.font = assets.font;
  add_item(book, "style_nav1", kPageStyles[0], "text/css", assets.page_styles);
  add_item(book, "style_nav2", kPageStyles[1], "text/css", assets.stylesheet);

  book.nav_stylesheets = kPageStyles;
  book.toc.push_back({in_script("简介"), "intro.xhtml", "intro", {}});
  // "nav" names an item that does not exist yet: `finish_book` adds it under this very id.
  book.spine = {"nav", "intro"};
  book.non_linear = {"nav"};
  // The fragment is appended after the encoding, so that its "#" stays a separator and is not
  // escaped as part of the path.
  book.landmarks = {{"toc", in_script("目录"), encode_href_path(book.nav_file_name) + "#toc"},
                    {"bodymatter", in_script("正文"), "intro.xhtml"}};
  return progress;
}

void add_chapter(book_in_progress& progress, int volume, int position,
                 std::string_view chapter_title, std::string_view body_markup) {
  std::string title =
      progress.style.rename_chapter_titles ? rename(chapter_title) : std::string(chapter_title);
  std::string file_name = chapter_file_name(volume, position);
  // The id is the file name without its ending, which relies on `chapter_file_name` ending every
  // name in ".xhtml".
  std::string id = file_name.substr(0, file_name.size() - std::string_view(".xhtml").size());

  xhtml_page page;
  page.title = title;
  page.language = progress.book.metadata.language;
  page.stylesheet_hrefs = kPageStyles;
  page.body_markup.reserve(body_markup.size() + title.size() + 32);
  page.body_markup = chapter_heading(title);
  page.body_markup += body_markup;
  progress.pictures.add(body_markup);

  add_item(progress.book, id, file_name, std::string(kXhtml), xhtml_document(page));
  // The characters must be read before the next line compresses the page, since the item's data is
  // no longer markup afterwards.
  progress.characters.add_xhtml(progress.book.items.back().data);
  deflate_item(progress.book.items.back());
  progress.book.spine.push_back(id);
  if (position == 1) progress.section_has_first_page = true;
  // `title` and `file_name` are moved away here, so any further use of them belongs above this
  // line.
  progress.section.push_back({std::move(title), std::move(file_name), {}, {}});
}

void end_volume(book_in_progress& progress, int volume, std::string_view volume_title) {
  // Without a page at position 1 the href stays empty and the writer points the section at the
  // volume's first page that exists.
  std::string href = progress.section_has_first_page ? chapter_file_name(volume, 1) : "";
  progress.book.toc.push_back(
      {std::string(volume_title), std::move(href), {}, std::move(progress.section)});
  // A moved-from vector has no guaranteed content; clearing it makes sure the next volume starts
  // with an empty section.
  progress.section.clear();
  progress.section_has_first_page = false;
}

std::vector<chapter_section> volume_sections(const std::vector<volume_entry>& volumes,
                                             const std::string& book_title) {
  std::vector<chapter_section> sections;
  sections.reserve(volumes.size());
  // A book of one volume without heading is common for short books: its section carries the
  // book's title.
  for (const volume_entry& volume : volumes)
    sections.push_back({volume.volume_title.value_or(book_title), volume.chapters});
  return sections;
}

std::size_t chapter_count(const std::vector<volume_entry>& volumes) {
  std::size_t count = 0;
  for (const volume_entry& volume : volumes) count += volume.chapters.size();
  return count;
}

// The callbacks hold `book` by reference, so it must outlive the returned job and stay in place;
// `page_url` is copied into the one that needs it.
chapter_loop_job epub_loop_job(book_in_progress& book, const std::string& page_url) {
  chapter_loop_job loop;
  loop.progress_label = book.style.progress_label;
  loop.form = book_form::epub;
  loop.bar_before_taken_line = true;
  loop.take = [&book, page_url](const loop_place& place, const taken_chapter& taken) {
    const chapter_result& chapter = taken.chapter;
    if (taken.reused) {
      add_chapter(book, place.volume, place.position, chapter.chapter_title, chapter.chapter_text);
      return;
    }
    // Addresses resolve in two steps: the entry's link against the book page gives the chapter's
    // address, and the links and images in the markup are then resolved against that.
    add_chapter(
        book, place.volume, place.position, chapter.chapter_title,
        site_chapter_markup(book, chapter.chapter_text, resolve_url(page_url, place.entry.href)));
  };
  loop.end_section = [&book](const chapter_section& section, int volume) {
    end_volume(book, volume, section.heading.value_or(""));
  };
  return loop;
}

// The strict parse comes first so that good pages come back byte for byte; only a body that fails
// it is rewritten.
std::string reusable_markup(std::string body) {
  if (well_formed(body)) return body;
  return to_xhtml_fragment(body);
}

// Call it once, after the last `end_volume`: entries still waiting in `section` are not carried
// over. `embed_font` runs last because it reads the finished table of contents.
epub_book finish_book(book_in_progress&& progress) {
  epub_book& book = progress.book;
  add_item(book, "ncx", book.ncx_file_name, "application/x-dtbncx+xml", "");
  add_item(book, "nav", book.nav_file_name, std::string(kXhtml), "", "nav");
  if (progress.style.id_record_last) add_id_record(progress);
  epub_accessibility access = novel_accessibility(progress.pictures);
  access.summary = book_text_in_script(progress.options, access.summary);
  book.metadata.accessibility = std::move(access);
  embed_font(progress);
  // `book` is a reference into `progress`, so without the explicit move the whole book would be
  // copied. `progress` is spent afterwards.
  return std::move(book);
}

}  // namespace qorel
