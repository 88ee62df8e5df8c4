#pragma once
// Writes an `epub_book` as an EPUB 3 file.

#include <string>

#include "epub/epub_book.h"

namespace qorel {

// Container layout: "mimetype" (first, stored), "META-INF/container.xml", the package document
// "EPUB/content.opf", and every item under "EPUB/". The navigation document and the NCX are
// generated from `book.toc`: an item with the property "nav", or with the NCX media type
// "application/x-dtbncx+xml", whose data is empty is filled in place, so the caller decides
// where they stand in the manifest; when the book has no such item it is appended, with id
// "nav" / "ncx" and file name `nav_file_name` / `ncx_file_name`. The cover item gets the
// property "cover-image" and a `<meta name="cover">`.
//
// The file is written beside `path` under a temporary name and renamed over `path` only when
// complete: on failure any file at `path` is unchanged and no temporary file is left.
// `path` is UTF-8. Throws epub_write_error for an inconsistent book (duplicate or invalid
// ids, unsafe file names, unknown spine or cover ids) and for file system failures.
void write_epub(const epub_book& book, const std::string& path);

// Compresses `item.data` in place, as `write_epub` would, and marks the item `deflated`; the
// writer then stores the compressed bytes as they are. A book of thousands of chapter pages
// held this way needs about half the memory. Items the writer stores uncompressed (images),
// items that are generated or read from a file, and deflated items are left as they are.
void deflate_item(epub_item& item);

}  // namespace qorel
