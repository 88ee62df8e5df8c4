#pragma once
// A book as the EPUB writer takes it: plain data, filled by the caller, written in one go by
// `write_epub` (epub_writer.h). File names and hrefs are relative to the package document.

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/failure_cause.h"

namespace qorel {

// A file that is no readable EPUB, or a book that cannot be written. what() says why in the
// reader's words; libzip's or the XML parser's own words, if any, are in `words`.
struct epub_error : std::runtime_error, library_words {
  explicit epub_error(const std::string& cause, std::string library = {})
      : std::runtime_error(cause), library_words{std::move(library)} {}
};

// Writing failed (bad book description, or the file system refused); any file that was at the
// target path is unchanged.
struct epub_write_error : epub_error {
  using epub_error::epub_error;
};

// Marks an item whose `data` has been compressed ahead of the write (`deflate_item`).
struct epub_deflated {
  std::uint64_t size = 0;  // of the original bytes
  std::uint32_t crc = 0;   // CRC-32 of the original bytes
};

struct epub_item {
  std::string id;
  std::string file_name;  // relative to the package document, "/" separated, not URL-encoded
  std::string media_type;
  std::string data;        // the stored bytes, written as given
  std::string properties;  // manifest properties, e.g. "cover-image" or "nav"; may be empty
  // When set, the bytes are those of this file (UTF-8 path), read while the book is written
  // instead of `data`: keeps a large asset such as the font out of memory.
  std::string source_path;
  // Set by `deflate_item` (epub_writer.h): `data` then holds the raw deflate stream.
  std::optional<epub_deflated> deflated;
};

struct epub_toc_entry {
  std::string title;
  // URL-encoded, relative to the package document, may carry a "#fragment". Empty for a
  // section without own page: the writer then points it at a page near it.
  std::string href;
  std::string id;  // may be empty: the writer then numbers the entry
  std::vector<epub_toc_entry> children;
};

// A place a reader's menu leads to: listed as a landmark of the navigation document and, for
// readers of EPUB 2, in the package's guide.
struct epub_landmark {
  std::string type;  // structural semantics of EPUB 3: "toc", "bodymatter", "cover", ...
  std::string title;
  std::string href;  // URL-encoded, relative to the package document, may carry a "#fragment"
};

// What the package tells shops and libraries about access to the book, in schema.org terms:
// it is read as text (with its structure, contents and reading order), has no hazards, and
// may show pictures.
struct epub_accessibility {
  bool visual = false;            // the book shows pictures
  bool alternative_text = false;  // every picture has a text alternative
  std::string summary;            // a sentence or two in the book's language
};

struct epub_metadata {
  std::string identifier;  // dc:identifier, the package's unique identifier
  std::string title;
  std::string language;  // e.g. "zh-CN"
  std::vector<std::string> creators;
  std::string description;  // left out when empty, like `source`
  std::string source;
  std::string modified;  // dcterms:modified, "CCYY-MM-DDThh:mm:ssZ"; empty means now
  std::optional<epub_accessibility> accessibility;  // left out when not given
};

struct epub_book {
  epub_metadata metadata;
  std::vector<epub_item> items;    // manifest, in this order
  std::vector<std::string> spine;  // item ids, in reading order
  // Spine items outside the linear reading order (readers open them from a link or a menu),
  // e.g. a contents page that should not be the first page a reader sees.
  std::set<std::string> non_linear;
  std::vector<epub_landmark> landmarks;
  std::vector<epub_toc_entry> toc;
  std::string cover_item_id;  // an item of `items`, or empty for a book without cover
  // Names of the navigation document (id "nav") and the NCX (id "ncx") when the writer has to
  // append them because `items` holds no place for them (see `write_epub`).
  std::string nav_file_name = "nav.xhtml";
  std::string ncx_file_name = "toc.ncx";
  // Style sheets the navigation document links, file names of `items`: it is a page of the
  // reading order and should look like the others.
  std::vector<std::string> nav_stylesheets;
};

}  // namespace qorel
