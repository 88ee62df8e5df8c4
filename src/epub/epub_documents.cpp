/*
 * Builds the XML documents of an EPUB as strings: the container, the package, the navigation
 * document and the NCX. Each is put together as a pugixml tree and serialized by `to_string`;
 * titles, ids and hrefs from the book pass through `xml_safe_text` in `set_text` or
 * `set_attribute`. `toc_with_targets` has to run before `navigation_document` and `ncx_document`,
 * since neither fills in an empty href. Hrefs arrive relative to the package document, so these
 * two rewrite them for their own place with `href_between`, while the package uses them as they
 * are.
 */
#include "epub/epub_documents.h"

#include <algorithm>
#include <map>
#include <pugixml.hpp>
#include <set>

#include "epub/href.h"
#include "epub/xhtml.h"

namespace qorel {
namespace {

// pugixml hands over its output in chunks, so each call appends.
struct string_writer : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override {
    out.append(static_cast<const char*>(data), size);
  }
};

std::string to_string(const pugi::xml_document& doc) {
  string_writer writer;
  // The declaration is written by hand so that it names the encoding; `format_no_declaration`
  // keeps pugixml from adding a second one.
  writer.out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  doc.save(writer, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
  writer.out.shrink_to_fit();
  // `out` is a member, not a local variable, so without the move it would be copied.
  return std::move(writer.out);
}

void set_text(pugi::xml_node node, std::string_view text) {
  node.text().set(xml_safe_text(text).c_str());
}

// Appends without looking for an attribute of that name. Setting one twice on a node would write
// it twice, which is not well-formed XML.
void set_attribute(pugi::xml_node node, const char* name, std::string_view value) {
  node.append_attribute(name).set_value(xml_safe_text(value).c_str());
}

void append_html_root(pugi::xml_document& doc, const char* language) {
  doc.append_child(pugi::node_doctype).set_value("html");
  pugi::xml_node html = doc.append_child("html");
  html.append_attribute("xmlns").set_value("http://www.w3.org/1999/xhtml");
  html.append_attribute("xmlns:epub").set_value("http://www.idpf.org/2007/ops");
  html.append_attribute("lang").set_value(language);
  html.append_attribute("xml:lang").set_value(language);
}

// Lists the entries in reading order, each parent before its children. The pointers lead into the
// vectors, so no entry may be added or removed while `order` is in use.
void fill_targets(std::vector<epub_toc_entry>& entries, std::vector<epub_toc_entry*>& order) {
  for (epub_toc_entry& entry : entries) {
    order.push_back(&entry);
    fill_targets(entry.children, order);
  }
}

void append_nav_list(pugi::xml_node parent, const std::vector<epub_toc_entry>& entries,
                     std::string_view file_name) {
  pugi::xml_node list = parent.append_child("ol");
  for (const epub_toc_entry& entry : entries) {
    pugi::xml_node item = list.append_child("li");
    pugi::xml_node link = item.append_child("a");
    set_attribute(link, "href", href_between(file_name, entry.href));
    set_text(link, entry.title);
    // An `ol` without items is not valid in a navigation document, so an entry without children
    // gets none.
    if (!entry.children.empty()) append_nav_list(item, entry.children, file_name);
  }
}

// The EPUB 2 guide's name for a landmark: the same word, but for the body's start.
std::string guide_type(std::string_view landmark_type) {
  if (landmark_type == "bodymatter") return "text";
  if (landmark_type == "titlepage") return "title-page";
  return std::string(landmark_type);
}

// schema.org's access terms for the book; a book that is read as text throughout.
void append_accessibility(pugi::xml_node meta, const epub_accessibility& access) {
  auto add = [&](const char* property, std::string_view value) {
    pugi::xml_node node = meta.append_child("meta");
    node.append_attribute("property").set_value(property);
    set_text(node, value);
  };
  add("schema:accessMode", "textual");
  if (access.visual) add("schema:accessMode", "visual");
  // Stated for books with pictures too: the text alone is enough to read them.
  add("schema:accessModeSufficient", "textual");
  for (const char* feature : {"structuralNavigation", "tableOfContents", "readingOrder"})
    add("schema:accessibilityFeature", feature);
  if (access.alternative_text) add("schema:accessibilityFeature", "alternativeText");
  add("schema:accessibilityHazard", "none");
  if (!access.summary.empty()) add("schema:accessibilitySummary", access.summary);
}

// Builds the navMap of one NCX. Numbers and ids run on through the whole recursion, so each
// document needs a fresh builder; `file_name` must be set before `append`, and `max_depth` is
// final only after it.
struct ncx_builder {
  std::string_view file_name;
  std::map<std::string, int> play_order;  // one number per distinct target, as NCX demands
  std::set<std::string> used_ids;
  int next_id = 1;
  int max_depth = 0;

  std::string point_id(const epub_toc_entry& entry) {
    // The entry keeps its own id only if that is a valid XML id and still free; an invalid one is
    // never recorded as used.
    if (is_xml_id(entry.id) && used_ids.insert(entry.id).second) return entry.id;
    for (;;) {
      std::string id = "navPoint-" + std::to_string(next_id++);
      // An entry may already have brought an id such as "navPoint-1" itself, so numbers are tried
      // until one is free.
      if (used_ids.insert(id).second) return id;
    }
  }

  void append(pugi::xml_node parent, const std::vector<epub_toc_entry>& entries, int depth) {
    // The call for a leaf's children arrives one level too deep with an empty list, which must not
    // count.
    if (!entries.empty()) max_depth = std::max(max_depth, depth);
    for (const epub_toc_entry& entry : entries) {
      pugi::xml_node point = parent.append_child("navPoint");
      set_attribute(point, "id", point_id(entry));
      // `emplace` changes nothing for an href seen before, so the targets a, b, a get 1, 2, 1. The
      // key includes the fragment: two places on one page are two targets.
      auto [order, added] = play_order.emplace(entry.href, static_cast<int>(play_order.size()) + 1);
      point.append_attribute("playOrder").set_value(order->second);
      set_text(point.append_child("navLabel").append_child("text"), entry.title);
      set_attribute(point.append_child("content"), "src", href_between(file_name, entry.href));
      append(point, entry.children, depth + 1);
    }
  }
};

}  // namespace

std::string container_document(std::string_view package_path) {
  pugi::xml_document doc;
  pugi::xml_node container = doc.append_child("container");
  container.append_attribute("version").set_value("1.0");
  container.append_attribute("xmlns").set_value("urn:oasis:names:tc:opendocument:xmlns:container");
  pugi::xml_node rootfile = container.append_child("rootfiles").append_child("rootfile");
  set_attribute(rootfile, "full-path", encode_href_path(package_path));
  rootfile.append_attribute("media-type").set_value("application/oebps-package+xml");
  return to_string(doc);
}

// Writes what it is given without checking it: ids in the spine, `ncx_id` and `cover_item_id` must
// name items of `manifest`, whose pointers must not be null. An empty `metadata.modified` is not
// replaced by the current time here, so the caller has to fill it in. Metadata, manifest, spine
// and guide are appended in the order the package format requires.
std::string package_document(const epub_metadata& metadata,
                             const std::vector<const epub_item*>& manifest,
                             const package_spine& spine, std::string_view ncx_id,
                             std::string_view cover_item_id,
                             const std::vector<epub_landmark>& landmarks) {
  pugi::xml_document doc;
  pugi::xml_node package = doc.append_child("package");
  package.append_attribute("xmlns").set_value("http://www.idpf.org/2007/opf");
  package.append_attribute("version").set_value("3.0");
  package.append_attribute("unique-identifier").set_value("book-id");
  // The package's own language, which accessibility checkers read besides dc:language.
  set_attribute(package, "xml:lang", metadata.language);

  pugi::xml_node meta = package.append_child("metadata");
  meta.append_attribute("xmlns:dc").set_value("http://purl.org/dc/elements/1.1/");
  meta.append_attribute("xmlns:opf").set_value("http://www.idpf.org/2007/opf");
  pugi::xml_node identifier = meta.append_child("dc:identifier");
  // Must equal the package's `unique-identifier`, which points to this element.
  identifier.append_attribute("id").set_value("book-id");
  set_text(identifier, metadata.identifier);
  set_text(meta.append_child("dc:title"), metadata.title);
  set_text(meta.append_child("dc:language"), metadata.language);
  for (const std::string& creator : metadata.creators) {
    set_text(meta.append_child("dc:creator"), creator);
  }
  if (!metadata.description.empty()) {
    set_text(meta.append_child("dc:description"), metadata.description);
  }
  if (!metadata.source.empty()) set_text(meta.append_child("dc:source"), metadata.source);
  pugi::xml_node modified = meta.append_child("meta");
  modified.append_attribute("property").set_value("dcterms:modified");
  set_text(modified, metadata.modified);
  if (!cover_item_id.empty()) {
    // The EPUB 2 way to name the cover; EPUB 3 readers look for the "cover-image" property on the
    // item.
    pugi::xml_node cover = meta.append_child("meta");
    cover.append_attribute("name").set_value("cover");
    set_attribute(cover, "content", cover_item_id);
  }
  if (metadata.accessibility) append_accessibility(meta, *metadata.accessibility);

  pugi::xml_node items = package.append_child("manifest");
  for (const epub_item* item : manifest) {
    pugi::xml_node node = items.append_child("item");
    set_attribute(node, "id", item->id);
    // File names are held unencoded, so they are encoded here. Landmark hrefs below come encoded
    // already, and encoding them again would turn "%20" into "%2520".
    set_attribute(node, "href", encode_href_path(item->file_name));
    set_attribute(node, "media-type", item->media_type);
    if (!item->properties.empty()) set_attribute(node, "properties", item->properties);
  }

  pugi::xml_node order = package.append_child("spine");
  // Readers of EPUB 2 find the NCX through this attribute.
  if (!ncx_id.empty()) set_attribute(order, "toc", ncx_id);
  for (const std::string& id : spine.ids) {
    pugi::xml_node ref = order.append_child("itemref");
    set_attribute(ref, "idref", id);
    // Only "no" is written, as an itemref without the attribute is linear.
    if (spine.non_linear.contains(id)) ref.append_attribute("linear").set_value("no");
  }
  if (!landmarks.empty()) {
    pugi::xml_node guide = package.append_child("guide");
    for (const epub_landmark& landmark : landmarks) {
      pugi::xml_node reference = guide.append_child("reference");
      set_attribute(reference, "type", guide_type(landmark.type));
      set_attribute(reference, "title", landmark.title);
      set_attribute(reference, "href", landmark.href);
    }
  }
  return to_string(doc);
}

// Returns a copy of `toc` in which empty hrefs are filled from their neighbours, the following
// page first. The hrefs "", a, "", b, "" become a, a, b, b, b: the backward pass fills the first
// and third, the forward pass the last. If no entry has an href, all take `fallback_href`.
std::vector<epub_toc_entry> toc_with_targets(const std::vector<epub_toc_entry>& toc,
                                             std::string_view fallback_title,
                                             std::string_view fallback_href) {
  std::vector<epub_toc_entry> filled = toc;
  if (filled.empty()) {
    // The single entry keeps the navigation list from being empty; without an id, it is numbered
    // by the NCX.
    filled.push_back({std::string(fallback_title), std::string(fallback_href), {}, {}});
    return filled;
  }
  std::vector<epub_toc_entry*> order;
  // With the tree flattened, a section without its own page takes that of its first child when the
  // child has one.
  fill_targets(filled, order);
  // Backwards: each empty href takes the next page in table order.
  std::string next;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if ((*it)->href.empty()) {
      (*it)->href = next;
    } else {
      next = (*it)->href;
    }
  }
  // Entries after the last page still have none: they take the page before them.
  std::string previous(fallback_href);
  for (epub_toc_entry* entry : order) {
    if (entry->href.empty()) {
      entry->href = previous;
    } else {
      previous = entry->href;
    }
  }
  return filled;
}

// `file_name` is the document's own name, from which its links are counted. `toc` should hold an
// entry, because the outer `ol` is written even for an empty one.
std::string navigation_document(const std::vector<epub_toc_entry>& toc, std::string_view title,
                                std::string_view file_name,
                                const std::vector<std::string>& stylesheets,
                                const std::vector<epub_landmark>& landmarks,
                                const std::string& language) {
  pugi::xml_document doc;
  append_html_root(doc, language.c_str());
  pugi::xml_node html = doc.child("html");
  pugi::xml_node head = html.append_child("head");
  set_text(head.append_child("title"), title);
  for (const std::string& sheet : stylesheets) {
    pugi::xml_node link = head.append_child("link");
    // Style sheets are given as file names, so unlike the hrefs of `toc` they are encoded first.
    set_attribute(link, "href", href_between(file_name, encode_href_path(sheet)));
    link.append_attribute("rel").set_value("stylesheet");
    link.append_attribute("type").set_value("text/css");
  }
  pugi::xml_node nav = html.append_child("body").append_child("nav");
  nav.append_attribute("epub:type").set_value("toc");
  nav.append_attribute("id").set_value("toc");
  nav.append_attribute("role").set_value("doc-toc");  // the same, for assistive technology
  set_text(nav.append_child("h2"), title);
  append_nav_list(nav, toc, file_name);
  if (!landmarks.empty()) {
    // For the reader's menu, not for the page: readers that show the document hide it.
    pugi::xml_node marks = html.child("body").append_child("nav");
    marks.append_attribute("epub:type").set_value("landmarks");
    marks.append_attribute("id").set_value("landmarks");
    marks.append_attribute("hidden").set_value("hidden");
    pugi::xml_node list = marks.append_child("ol");
    for (const epub_landmark& landmark : landmarks) {
      pugi::xml_node link = list.append_child("li").append_child("a");
      // Landmark types are EPUB 3 terms already, so they skip the renaming that `guide_type` does
      // for the guide.
      set_attribute(link, "epub:type", landmark.type);
      set_attribute(link, "href", href_between(file_name, landmark.href));
      set_text(link, landmark.title);
    }
  }
  return to_string(doc);
}

std::string ncx_document(const std::vector<epub_toc_entry>& toc, const epub_metadata& metadata,
                         std::string_view file_name) {
  pugi::xml_document doc;
  pugi::xml_node ncx = doc.append_child("ncx");
  ncx.append_attribute("xmlns").set_value("http://www.daisy.org/z3986/2005/ncx/");
  ncx.append_attribute("version").set_value("2005-1");
  // `head` has to come first in the NCX, but its depth is known only once the navMap is built. It
  // is therefore placed now and filled at the end.
  pugi::xml_node head = ncx.append_child("head");
  set_text(ncx.append_child("docTitle").append_child("text"), metadata.title);

  ncx_builder builder;
  builder.file_name = file_name;
  // Levels count from 1, so sections with chapters below them give a depth of 2.
  builder.append(ncx.append_child("navMap"), toc, 1);

  auto add_meta = [&](const char* name, std::string_view content) {
    pugi::xml_node node = head.append_child("meta");
    node.append_attribute("name").set_value(name);
    set_attribute(node, "content", content);
  };
  // Readers expect the same identifier as in the package; both are taken from
  // `metadata.identifier`.
  add_meta("dtb:uid", metadata.identifier);
  add_meta("dtb:depth", std::to_string(builder.max_depth));
  // The NCX has no page list, hence zero for both page values.
  add_meta("dtb:totalPageCount", "0");
  add_meta("dtb:maxPageNumber", "0");
  return to_string(doc);
}

}  // namespace qorel
