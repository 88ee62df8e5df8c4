#pragma once
// The XML documents of an EPUB container that the writer generates: container.xml, the
// package document, the navigation document and the NCX. Pure functions of the book.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "epub/epub_book.h"

namespace qorel {

std::string container_document(std::string_view package_path);

// The reading order of the package document: item ids, and those of them outside the linear
// order (written `linear="no"`).
struct package_spine {
  const std::vector<std::string>& ids;
  const std::set<std::string>& non_linear;
};

// `manifest` is the final item list (generated documents included); `ncx_id` names the NCX for
// the spine's `toc` attribute. `metadata.modified` must be filled. `landmarks` also make the
// EPUB 2 guide (bodymatter is its "text").
std::string package_document(const epub_metadata& metadata,
                             const std::vector<const epub_item*>& manifest,
                             const package_spine& spine, std::string_view ncx_id,
                             std::string_view cover_item_id,
                             const std::vector<epub_landmark>& landmarks = {});

// The table of contents with every href filled in, so that it can be presented in the
// navigation document and the NCX, both of which require a target for each entry:
// - An entry without own page (a volume whose first chapter is missing) points at the first
//   page that follows it in table order, which is its first chapter page when it has one.
// - When nothing follows, it points at the last page before it; when the table has no page at
//   all, at `fallback_href`.
// An empty table becomes one entry titled `fallback_title` that points at `fallback_href`.
std::vector<epub_toc_entry> toc_with_targets(const std::vector<epub_toc_entry>& toc,
                                             std::string_view fallback_title,
                                             std::string_view fallback_href);

// `toc` as filled by `toc_with_targets`; hrefs are relative to the package document and are
// rebased onto the generated document's own place `file_name`, like the links to `stylesheets`
// (file names relative to the package document).
// `landmarks` (hrefs relative to the package document, like the table's) follow the table as
// a hidden landmarks list, for the reader's menu. `language` is the book's.
std::string navigation_document(const std::vector<epub_toc_entry>& toc, std::string_view title,
                                std::string_view file_name,
                                const std::vector<std::string>& stylesheets = {},
                                const std::vector<epub_landmark>& landmarks = {},
                                const std::string& language = "zh-CN");
std::string ncx_document(const std::vector<epub_toc_entry>& toc, const epub_metadata& metadata,
                         std::string_view file_name);

}  // namespace qorel
