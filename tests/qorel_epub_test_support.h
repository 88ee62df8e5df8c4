#pragma once
// What the EPUB download and update tests share: a working folder with the book assets, the
// fake site, and a reading of a written book (manifest, reading order, table of contents,
// metadata) taken from the file itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "epub/epub_reader.h"
#include "epub_test_support.h"
#include "fake_site.h"
#include "modes/qorel_epub.h"
#include "platform/files.h"
#include "scratch_folder.h"
#include "test_system.h"
#include "update/update_options.h"

namespace qorel::testing {

// The fake site and a fresh working folder that holds only "assets" (a copy of the program's:
// mingw's standard library makes no symbolic links).
class epub_folder_test : public site_test {
 protected:
  epub_folder_test() {
    fs::copy(to_path(QOREL_SOURCE_DIR) / "assets", folder / "assets", fs::copy_options::recursive);
  }

  std::string page_url(const std::string& id) const { return site.origin() + "/page/" + id; }
  // The program's data folder, apart from the working folder as in a user's home.
  fs::path data() const { return data_folder.path(); }
  fs::path config_path() const { return data() / "config.json"; }
  // The program's folders, the chapter store on, as for a user.
  program_folders folders() const { return {data(), config_path(), data() / "chapters"}; }
  // The options of an update from the dialogue's single update.
  update_options update_from_menu(std::optional<std::string> agent = "test-agent") const {
    return {update_kind::single, std::move(agent), folders(), site_endpoints};
  }

  // A download of book `id` from the dialogue, saved at the remembered or default place.
  download_request epub_request(const std::string& id) const {
    download_request request;
    request.book = {id, page_url(id)};
    request.user_agent = "test-agent";
    request.site = site_endpoints;
    return request;
  }

  // Downloads book `id` into the working folder; the path of the book it should have written.
  std::string download(const std::string& id, const std::string& title) {
    qorel_epub(epub_request(id), folders());
    return folder.file(title + ".epub");
  }

  // Names in the working folder, sorted.
  std::vector<std::string> folder_names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path()))
      names.push_back(path_string(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
  }

  scratch_working_folder folder{"epub"};
  scratch_folder data_folder{"epub-data"};
};

struct manifest_item {
  std::string id, href, media_type, properties;
  bool operator==(const manifest_item&) const = default;
};

struct toc_line {
  int depth;
  std::string title;
  std::string href;
  bool operator==(const toc_line&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const toc_line& line) {
  return out << line.depth << " " << line.title << " -> " << line.href;
}

// A written book as a reader finds it.
struct book_view {
  std::vector<manifest_item> manifest;
  std::vector<std::string> reading_order;       // hrefs of the spine
  std::vector<toc_line> toc;                    // from the navigation document
  std::map<std::string, std::string> metadata;  // "dc:title", ..., "dcterms:modified"
};

inline void collect_nav(pugi::xml_node list, int depth, std::vector<toc_line>& out) {
  for (pugi::xml_node item : list.children("li")) {
    pugi::xml_node link = item.child("a");
    out.push_back({depth, link.text().get(), link.attribute("href").value()});
    if (pugi::xml_node inner = item.child("ol")) collect_nav(inner, depth + 1, out);
  }
}

inline book_view view_book(const std::string& path) {
  book_view view;
  epub_reader reader(path);
  std::string package_name(reader.package_path().substr(reader.package_path().rfind('/') + 1));
  pugi::xml_document package;
  EXPECT_TRUE(package.load_string(reader.item_by_name(package_name).value_or("").c_str()));
  pugi::xml_node root = package.child("package");
  std::map<std::string, std::string> href_of;
  for (pugi::xml_node item : root.child("manifest").children("item")) {
    manifest_item entry{item.attribute("id").value(), item.attribute("href").value(),
                        item.attribute("media-type").value(), item.attribute("properties").value()};
    href_of[entry.id] = entry.href;
    view.manifest.push_back(entry);
  }
  for (pugi::xml_node ref : root.child("spine").children("itemref"))
    view.reading_order.push_back(href_of[ref.attribute("idref").value()]);
  for (pugi::xml_node meta : root.child("metadata").children()) {
    std::string name = meta.name();
    if (name == "meta") name = meta.attribute("property").value();
    if (!name.empty() && !view.metadata.contains(name)) view.metadata[name] = meta.text().get();
  }
  pugi::xml_document nav;
  std::string nav_href;
  for (const manifest_item& item : view.manifest)
    if (item.properties.find("nav") != std::string::npos) nav_href = item.href;
  EXPECT_TRUE(nav.load_string(reader.item_by_name(nav_href).value_or("").c_str()));
  pugi::xml_node list = nav.select_node("//*[local-name()='nav']/*[local-name()='ol']").node();
  collect_nav(list, 0, view.toc);
  return view;
}

// The file names of the chapter pages in the manifest, in manifest order.
inline std::vector<std::string> chapter_pages(const book_view& view) {
  std::vector<std::string> names;
  for (const manifest_item& item : view.manifest)
    if (item.href.starts_with("chapter_")) names.push_back(item.href);
  return names;
}

// epubcheck's verdict: its exit status and report. Nothing on Windows, where epubcheck (a Java
// program of Debian's) does not run: the other checks of a test still do.
inline std::optional<command_result> epubcheck(const std::string& path) {
  if (on_windows) return std::nullopt;
  return run_command("java -jar /usr/bin/epubcheck '" + path + "' 2>&1");
}

// Expects epubcheck to pass the book at `path` without error or warning; its verdict, or nothing
// where it does not run.
inline std::optional<command_result> expect_clean_epubcheck(const std::string& path) {
  std::optional<command_result> check = epubcheck(path);
  if (check) {
    EXPECT_EQ(check->status, 0) << check->output;
    EXPECT_EQ(check->output.find("WARNING"), std::string::npos) << check->output;
  }
  return check;
}

}  // namespace qorel::testing
