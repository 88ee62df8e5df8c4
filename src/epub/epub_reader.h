#pragma once
// Reads items out of an existing EPUB file: books written by `write_epub` and ordinary EPUB 3
// books (package document anywhere in the container, percent-encoded hrefs).

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "epub/epub_book.h"

struct zip;
struct zip_stat;

namespace qorel {

// What a reader inflates at most: a book beyond these is damaged or hostile (a small file can
// hold a page of gigabytes), and reading it would take the memory of the machine.
struct epub_read_limits {
  std::uint64_t entry_bytes = std::uint64_t{64} << 20;  // one item (a page, an image)
  std::uint64_t book_bytes = std::uint64_t{1} << 30;    // all the items one reader reads
};

class zip_starts;

class epub_reader {
 public:
  // Opens the file at `path` (UTF-8) and reads its container and package document. Throws
  // epub_error when the file cannot be opened or is no EPUB: not a zip archive, no
  // "META-INF/container.xml", no package document, or a package document that is no XML.
  explicit epub_reader(const std::string& path, const epub_read_limits& limits = {});
  ~epub_reader();
  epub_reader(const epub_reader&) = delete;
  epub_reader& operator=(const epub_reader&) = delete;

  // The stored bytes of the manifest item with this id; nothing when the manifest has no such
  // item or its file is missing from the container. Throws epub_error when the entry cannot
  // be read (damaged archive, implausible size), or when it would pass the reader's limits; the
  // message then says so in the reader's words.
  std::optional<std::string> item_by_id(std::string_view id);

  // The stored bytes of the file at `file_name`, relative to the package document ("/"
  // separated, not percent-encoded, e.g. "chapter_1_2.xhtml"), whether in the manifest or not.
  std::optional<std::string> item_by_name(std::string_view file_name);

  // The first `bytes` bytes of that file (all of it when it is shorter), inflated no further: a
  // look at the start of a page without reading the page. The entry's checksum, which only a
  // whole read can check, is not checked. Throws as `item_by_name` does. Made for looking at
  // every page of a book in turn: the first call reads the archive's directory once more, so
  // that each later one reads its page's bytes straight from the file.
  std::optional<std::string> item_start_by_name(std::string_view file_name, std::size_t bytes);

  // The ids of the manifest's items, in id order.
  std::vector<std::string> item_ids() const;

  // The book's unique identifier: the text of the dc:identifier that the package names as
  // unique, else of its first dc:identifier, trimmed; empty when it has none.
  const std::string& unique_identifier() const { return unique_identifier_; }

  // When the book was last written: the text of its dcterms:modified, trimmed; empty when it
  // has none.
  const std::string& modified() const { return modified_; }
  // Path of the package document inside the container, e.g. "EPUB/content.opf".
  const std::string& package_path() const { return package_path_; }

  // Releases the file. Windows cannot replace a file that is open, so a caller that rewrites
  // the book it read closes the reader first. Later reads throw epub_error.
  void close();

 private:
  // The entry's bytes, or only its first `at_most`.
  std::optional<std::string> read_entry(std::string_view name,
                                        std::size_t at_most = static_cast<std::size_t>(-1));

  // The start of the entry at `index`, read past libzip (see `zip_starts`); nothing when that
  // reader cannot vouch for it.
  std::optional<std::string> quick_start(std::int64_t index, const std::string& name,
                                         const zip_stat& stat, std::size_t at_most);

  ::zip* archive_ = nullptr;
  std::unique_ptr<zip_starts> starts_;  // from the first look at an entry's start
  std::string path_;
  std::string package_path_;
  std::string unique_identifier_;
  std::string modified_;
  std::map<std::string, std::string, std::less<>> id_to_entry_;  // id -> container path
  epub_read_limits limits_;
  std::uint64_t inflated_ = 0;  // bytes read so far, against `limits_.book_bytes`
};

}  // namespace qorel
