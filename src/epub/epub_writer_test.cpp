/*
 * Tests that write small books with `write_epub` and read the archive back: as raw bytes for the
 * first zip header, through the zip helpers for entries, and through pugixml for the generated
 * documents. The tests start from `sample_epub()`, and many change it first, addressing items by
 * index, so the order of items in that sample is part of what they rely on. The fixture gives a
 * test its own folder and target path. The failure tests put something at the target beforehand,
 * then check that it survived and that nothing else is left in the folder.
 */
#include "epub/epub_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

#include "epub_test_support.h"
#include "failing_files.h"
#include "zip_contents.h"

namespace qorel {
namespace {

using testing::read_bytes;
using testing::read_zip;
using testing::sample_epub;
using testing::scratch_folder;
using testing::write_file;

// A missing entry is recorded as a non-fatal failure and read as an empty string, so the test goes
// on and its later checks fail as well instead of the process stopping on an empty optional.
std::string unzip_entry(const std::string& book, const std::string& entry) {
  std::optional<std::string> data = testing::zip_entry_data(book, entry);
  EXPECT_TRUE(data.has_value()) << entry;
  return data.value_or("");
}

// pugixml nodes are handles into the document, so callers keep the returned document in a named
// variable for as long as they use its nodes. The XML itself may be a temporary, because
// `load_string` parses its own copy. On a parse error the whole text is printed.
pugi::xml_document parse(const std::string& xml) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(xml.c_str())) << xml;
  return doc;
}

// One line per table entry: depth, title, target.
struct toc_line {
  // Counted from 1 for the outermost level; the collectors add 1 for each nested list.
  int depth;
  std::string title;
  // The link as written, relative to the document that holds it. The lines of the two tables can
  // be compared directly because both documents lie in the same folder in that test.
  std::string target;
  bool operator==(const toc_line&) const = default;
};
// Lets gtest print readable lines when two tables differ. It has to stand in the namespace of
// `toc_line`, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const toc_line& line) {
  return out << line.depth << " " << line.title << " -> " << line.target;
}

// Walks the nested lists depth first and records an entry before its children, so `out` follows
// the reading order of the table. A list item without a link gives a line with empty title and
// target, since pugixml reads through null nodes as empty text, and the comparison then fails.
void collect_nav(pugi::xml_node list, int depth, std::vector<toc_line>& out) {
  for (pugi::xml_node item : list.children("li")) {
    pugi::xml_node link = item.child("a");
    out.push_back({depth, link.text().get(), link.attribute("href").value()});
    // The nested list sits inside the same `li` as the link of its parent; the recursion ends
    // where an item has no `ol`.
    if (pugi::xml_node inner = item.child("ol")) collect_nav(inner, depth + 1, out);
  }
}

// The NCX counterpart of `collect_nav`: points nest directly in one another, without a list
// element between them. Besides the lines it gathers the play orders seen for each target, so a
// target that was numbered twice shows up as a set of two.
void collect_ncx(pugi::xml_node parent, int depth, std::vector<toc_line>& out,
                 std::map<std::string, std::set<int>>& orders) {
  for (pugi::xml_node point : parent.children("navPoint")) {
    std::string src = point.child("content").attribute("src").value();
    out.push_back({depth, point.child("navLabel").child("text").text().get(), src});
    // A missing `playOrder` reads as 0, which differs from the expected numbers, as these start at
    // 1.
    orders[src].insert(point.attribute("playOrder").as_int());
    collect_ncx(point, depth + 1, out, orders);
  }
}

// gtest builds a new fixture object for each test, so a test starts with an empty folder. The
// checks that count exactly one directory entry depend on that.
class EpubWriter : public ::testing::Test {
 protected:
  scratch_folder folder;
  // Uses `folder` in its initializer, so it must be declared after it: members are initialized in
  // the order of declaration.
  std::string path = folder.file("book.epub");
};

TEST_F(EpubWriter, MimetypeComesFirstStoredAndWithoutExtraField) {
  write_epub(sample_epub(), path);
  std::string bytes = read_bytes(path);
  // The local header has 30 fixed bytes, then come the 8 of the name and the 20 of the content: 58
  // in total. The assertion is fatal because the reads below would otherwise run past the end of a
  // short file.
  ASSERT_GT(bytes.size(), 58u);
  // Zip stores numbers with the low byte first: the bytes 08 00 give 8. The casts keep a byte
  // above 0x7F from being sign-extended into the upper bits.
  auto u16 = [&](size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
  };
  EXPECT_EQ(bytes.substr(0, 4), "PK\x03\x04");
  // Method 0 means stored, so the content can be read from the file without inflating it.
  EXPECT_EQ(u16(8), 0) << "compression method";
  EXPECT_EQ(u16(26), 8) << "name length";
  // An extra field would stand between name and content. With none, the content begins at 30 + 8 =
  // 38, the offset used below.
  EXPECT_EQ(u16(28), 0) << "extra field length";
  EXPECT_EQ(bytes.substr(30, 8), "mimetype");
  EXPECT_EQ(bytes.substr(38, 20), "application/epub+zip");
}

TEST_F(EpubWriter, ContainerHoldsEveryItemInManifestOrderDeflatedUnlessAlreadyCompressed) {
  write_epub(sample_epub(), path);
  std::vector<std::pair<std::string, std::string>> entries;
  for (const testing::zip_entry& entry : read_zip(path)) {
    EXPECT_TRUE(entry.intact) << entry.name;
    // Words instead of a flag, so that a mismatch in the printed lists can be read at once.
    entries.emplace_back(entry.name, entry.deflated ? "Defl" : "Stor");
  }
  // Three entries come from the writer itself, the rest follow `book.items`. The NCX and the
  // navigation document stand last because the sample lists them there, not because the writer
  // moves them. The JPEG is stored for its media type; the font is deflated.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"mimetype", "Stor"},
      {"META-INF/container.xml", "Defl"},
      {"EPUB/content.opf", "Defl"},
      {"EPUB/image.jpg", "Stor"},
      {"EPUB/metadata.yaml", "Defl"},
      {"EPUB/intro.xhtml", "Defl"},
      {"EPUB/fonts/HarmonyOS_Sans_SC_Regular.ttf", "Defl"},
      {"EPUB/style/page_styles.css", "Defl"},
      {"EPUB/style/stylesheet.css", "Defl"},
      {"EPUB/chapter_1_2.xhtml", "Defl"},
      {"EPUB/chapter_1_3.xhtml", "Defl"},
      {"EPUB/chapter_3_1.xhtml", "Defl"},
      {"EPUB/toc.ncx", "Defl"},
      {"EPUB/nav.xhtml", "Defl"},
  };
  EXPECT_EQ(entries, expected);
  EXPECT_EQ(unzip_entry(path, "EPUB/metadata.yaml"), "qrid: '123'\n");
  EXPECT_EQ(unzip_entry(path, "EPUB/image.jpg"), testing::sample_jpeg());
}

TEST_F(EpubWriter, PackageDocumentCarriesMetadataManifestSpineAndCover) {
  write_epub(sample_epub(), path);
  pugi::xml_document container = parse(unzip_entry(path, "META-INF/container.xml"));
  // pugixml does not resolve namespaces, so names are matched as written: plain `rootfile` here,
  // and `dc:title` with its prefix further down.
  EXPECT_STREQ(container.select_node("//rootfile").node().attribute("full-path").value(),
               "EPUB/content.opf");

  pugi::xml_document opf = parse(unzip_entry(path, "EPUB/content.opf"));
  pugi::xml_node package = opf.child("package");
  EXPECT_STREQ(package.attribute("version").value(), "3.0");
  EXPECT_STREQ(package.attribute("xml:lang").value(), "zh-CN");
  pugi::xml_node metadata = package.child("metadata");
  pugi::xml_node identifier = metadata.child("dc:identifier");
  EXPECT_STREQ(identifier.text().get(), "urn:qorel:123");
  // The package names its identifier element by id. The two are compared with each other, so the
  // id itself may be changed freely.
  EXPECT_STREQ(package.attribute("unique-identifier").value(), identifier.attribute("id").value());
  // The parser decodes entities, so getting the raw `&` and `<` back shows that the writer escaped
  // them exactly once.
  EXPECT_STREQ(metadata.child("dc:title").text().get(), "A & B <C>");
  EXPECT_STREQ(metadata.child("dc:language").text().get(), "zh-CN");
  EXPECT_STREQ(metadata.child("dc:creator").text().get(), "作者");
  EXPECT_STREQ(metadata.child("dc:description").text().get(), "简介 & summary");
  EXPECT_FALSE(metadata.child("dc:source")) << "empty values are left out";
  // The sample brings its own modification time, which makes this value fixed; `write_epub` fills
  // in the current time when the field is empty.
  EXPECT_STREQ(
      metadata.find_child_by_attribute("meta", "property", "dcterms:modified").text().get(),
      "2026-12-15T10:00:00Z");
  // This meta holds the id of the cover item, not its file name.
  EXPECT_STREQ(
      metadata.find_child_by_attribute("meta", "name", "cover").attribute("content").value(),
      "cover");

  std::vector<std::string> manifest;
  for (pugi::xml_node item : package.child("manifest").children("item")) {
    manifest.push_back(item.attribute("id").value());
  }
  EXPECT_EQ(manifest,
            (std::vector<std::string>{"cover", "yaml", "intro", "font", "style_nav1", "style_nav2",
                                      "chapter_1_2", "chapter_1_3", "chapter_3_1", "ncx", "nav"}));
  pugi::xml_node items = package.child("manifest");
  // The writer adds this property to the item named by `cover_item_id` unless the item already
  // carries it.
  EXPECT_STREQ(items.find_child_by_attribute("id", "cover").attribute("properties").value(),
               "cover-image");
  EXPECT_STREQ(items.find_child_by_attribute("id", "nav").attribute("properties").value(), "nav");
  // Manifest links are relative to the package document, so the "EPUB/" of the archive entry does
  // not appear here.
  EXPECT_STREQ(items.find_child_by_attribute("id", "font").attribute("href").value(),
               "fonts/HarmonyOS_Sans_SC_Regular.ttf");

  pugi::xml_node spine = package.child("spine");
  // The attribute refers to the NCX by its manifest id, which is why the writer keeps that id in
  // its plan.
  EXPECT_STREQ(spine.attribute("toc").value(), "ncx");
  std::vector<std::string> order;
  for (pugi::xml_node ref : spine.children("itemref"))
    order.push_back(ref.attribute("idref").value());
  EXPECT_EQ(order, sample_epub().spine);
}

// The navigation document and the NCX present the same nested table; sections without own
// page point at the next page in the table (the last one at the page before it).
TEST_F(EpubWriter, NavigationDocumentAndNcxNestTheTable) {
  write_epub(sample_epub(), path);
  // Eight lines share four pages. "第二卷 空" has no page and borrows chapter_3_1 from what follows
  // it, while "第四卷 空" has nothing after it and falls back to the same page from before.
  const std::vector<toc_line> expected = {
      {1, "简介", "intro.xhtml"},
      {1, "第一卷", "chapter_1_2.xhtml"},
      {2, "第二章", "chapter_1_2.xhtml"},
      {2, "第三章", "chapter_1_3.xhtml"},
      {1, "第二卷 空", "chapter_3_1.xhtml"},
      {1, "第三卷", "chapter_3_1.xhtml"},
      {2, "第一章", "chapter_3_1.xhtml"},
      {1, "第四卷 空", "chapter_3_1.xhtml"},
  };

  std::string nav_text = unzip_entry(path, "EPUB/nav.xhtml");
  // With start position 0, `rfind` can match only at the very beginning: an XML declaration is not
  // allowed anywhere later, not even after a blank.
  EXPECT_EQ(nav_text.rfind("<?xml", 0), 0u);
  pugi::xml_document nav = parse(nav_text);
  pugi::xml_node html = nav.child("html");
  EXPECT_STREQ(html.attribute("xml:lang").value(), "zh-CN");
  EXPECT_STREQ(html.attribute("lang").value(), "zh-CN");
  EXPECT_STREQ(html.child("head").child("title").text().get(), "A & B <C>");
  pugi::xml_node toc = html.child("body").find_child_by_attribute("nav", "epub:type", "toc");
  // Fatal, because a null node would just yield an empty list below and hide the real cause.
  ASSERT_TRUE(toc);
  std::vector<toc_line> nav_lines;
  collect_nav(toc.child("ol"), 1, nav_lines);
  EXPECT_EQ(nav_lines, expected);

  pugi::xml_document ncx = parse(unzip_entry(path, "EPUB/toc.ncx"));
  pugi::xml_node root = ncx.child("ncx");
  EXPECT_STREQ(root.child("head")
                   .find_child_by_attribute("meta", "name", "dtb:uid")
                   .attribute("content")
                   .value(),
               "urn:qorel:123");
  // The deepest level in the expected table: chapters inside a volume.
  EXPECT_STREQ(root.child("head")
                   .find_child_by_attribute("meta", "name", "dtb:depth")
                   .attribute("content")
                   .value(),
               "2");
  std::vector<toc_line> ncx_lines;
  std::map<std::string, std::set<int>> orders;
  collect_ncx(root.child("navMap"), 1, ncx_lines, orders);
  EXPECT_EQ(ncx_lines, expected);
  // One play order per target, counted in table order.
  EXPECT_EQ(orders, (std::map<std::string, std::set<int>>{{"intro.xhtml", {1}},
                                                          {"chapter_1_2.xhtml", {2}},
                                                          {"chapter_1_3.xhtml", {3}},
                                                          {"chapter_3_1.xhtml", {4}}}));
  EXPECT_STREQ(root.child("navMap").child("navPoint").attribute("id").value(), "intro");
}

// The contents page stays in the spine but outside its linear order; the landmarks lead to it and
// to the body's start, in the navigation document and in the EPUB 2 guide alike. With the
// navigation document in a subfolder, its landmark links lead back up.
TEST_F(EpubWriter, ContentsPageIsOutsideTheLinearOrderAndNamedByLandmarks) {
  // Serves both for the EPUB 2 guide and for the landmarks list, which carry the same three values
  // under different attribute names.
  struct landmark_line {
    std::string type, title, href;
    bool operator==(const landmark_line&) const = default;
  };
  struct nav_case {
    std::string nav_file_name;
    // The links expected inside the navigation document, relative to its own folder.
    std::vector<landmark_line> nav_landmarks;
  };
  // From "text/nav.xhtml" the link to the page itself stays "nav.xhtml#toc", since it lies in the
  // same folder, while the link to the introduction has to climb with "../".
  const nav_case cases[] = {
      {"nav.xhtml", {{"toc", "目录", "nav.xhtml#toc"}, {"bodymatter", "正文", "intro.xhtml"}}},
      {"text/nav.xhtml",
       {{"toc", "目录", "nav.xhtml#toc"}, {"bodymatter", "正文", "../intro.xhtml"}}},
  };
  for (const nav_case& c : cases) {
    SCOPED_TRACE(c.nav_file_name);
    epub_book book = sample_epub();
    // The navigation item is the last one in the sample. Its id stays "nav", so the spine still
    // finds it after the new file name.
    book.items.back().file_name = c.nav_file_name;
    // The writer accepts this because "nav" is in the spine and other spine items remain linear.
    book.non_linear = {"nav"};
    // Landmark links are given relative to the package folder and must name an item's file, so the
    // first one follows the changed name; with the old name the writer would refuse the second
    // case.
    book.landmarks = {{"toc", "目录", c.nav_file_name + "#toc"},
                      {"bodymatter", "正文", "intro.xhtml"}};
    write_epub(book, path);

    pugi::xml_document opf = parse(unzip_entry(path, "EPUB/content.opf"));
    pugi::xml_node package = opf.child("package");
    // Id and `linear` value joined by a colon. An absent attribute reads as empty text, so
    // "intro:" means that it was not written at all.
    std::vector<std::string> linear;
    for (pugi::xml_node ref : package.child("spine").children("itemref"))
      linear.push_back(std::string(ref.attribute("idref").value()) + ":" +
                       ref.attribute("linear").value());
    EXPECT_EQ(linear, (std::vector<std::string>{
                          "nav:no", "intro:", "chapter_1_2:", "chapter_1_3:", "chapter_3_1:"}));
    std::vector<landmark_line> guide;
    for (pugi::xml_node ref : package.child("guide").children("reference"))
      guide.push_back({ref.attribute("type").value(), ref.attribute("title").value(),
                       ref.attribute("href").value()});
    // The guide uses its own term: "bodymatter" appears as "text". Its links start from the
    // package document, so they need no "../" in either case.
    EXPECT_EQ(guide, (std::vector<landmark_line>{{"toc", "目录", c.nav_file_name + "#toc"},
                                                 {"text", "正文", "intro.xhtml"}}));

    pugi::xml_document nav = parse(unzip_entry(path, "EPUB/" + c.nav_file_name));
    pugi::xml_node body = nav.child("html").child("body");
    pugi::xml_node toc = body.find_child_by_attribute("nav", "epub:type", "toc");
    EXPECT_STREQ(toc.attribute("id").value(), "toc");
    EXPECT_STREQ(toc.attribute("role").value(), "doc-toc");
    pugi::xml_node marks = body.find_child_by_attribute("nav", "epub:type", "landmarks");
    EXPECT_TRUE(marks.attribute("hidden")) << "the list is for the menu, not the page";
    std::vector<landmark_line> listed;
    for (pugi::xml_node item : marks.child("ol").children("li")) {
      pugi::xml_node link = item.child("a");
      listed.push_back(
          {link.attribute("epub:type").value(), link.text().get(), link.attribute("href").value()});
    }
    EXPECT_EQ(listed, c.nav_landmarks);
  }

  // A book without them gets neither guide nor landmarks, and a linear spine.
  write_epub(sample_epub(), path);
  // A search in the raw text catches the element or attribute wherever it might stand in the
  // package document.
  const std::string package = unzip_entry(path, "EPUB/content.opf");
  EXPECT_EQ(package.find("<guide"), std::string::npos) << package;
  EXPECT_EQ(package.find("linear="), std::string::npos) << package;
  EXPECT_EQ(unzip_entry(path, "EPUB/nav.xhtml").find("landmarks"), std::string::npos);
}

// schema.org's terms, each value its own meta: pictures add the visual mode, and alternative text
// is claimed only where every picture has it.
TEST_F(EpubWriter, AccessibilityMetadataSaysHowTheBookIsRead) {
  using property_list = std::vector<std::pair<std::string, std::string>>;
  const property_list common_features = {{"schema:accessibilityFeature", "structuralNavigation"},
                                         {"schema:accessibilityFeature", "tableOfContents"},
                                         {"schema:accessibilityFeature", "readingOrder"}};
  struct access_case {
    bool visual;
    bool alternative_text;
    property_list expected;
  };
  // Builds the list in the order in which the metas must appear, since the comparison below is of
  // sequences. Pictures add a second access mode, but text alone remains the sufficient one.
  auto expected = [&](bool visual, bool alternative_text) {
    property_list list = {{"schema:accessMode", "textual"}};
    if (visual) list.emplace_back("schema:accessMode", "visual");
    list.emplace_back("schema:accessModeSufficient", "textual");
    list.insert(list.end(), common_features.begin(), common_features.end());
    if (alternative_text) list.emplace_back("schema:accessibilityFeature", "alternativeText");
    list.emplace_back("schema:accessibilityHazard", "none");
    list.emplace_back("schema:accessibilitySummary", "纯文字 & 目录");
    return list;
  };
  const access_case cases[] = {
      {false, false, expected(false, false)},
      {true, false, expected(true, false)},
      {true, true, expected(true, true)},
  };
  for (const access_case& c : cases) {
    epub_book book = sample_epub();
    book.metadata.accessibility = epub_accessibility{c.visual, c.alternative_text, "纯文字 & 目录"};
    write_epub(book, path);
    pugi::xml_document opf = parse(unzip_entry(path, "EPUB/content.opf"));
    property_list found;
    for (pugi::xml_node meta : opf.child("package").child("metadata").children("meta")) {
      std::string property = meta.attribute("property").value();
      // Other metas, such as the cover's or the modification time, are passed over; one without a
      // `property` attribute reads as an empty string and does not match either.
      if (property.starts_with("schema:")) found.emplace_back(property, meta.text().get());
    }
    // The two flags are printed side by side: "10" is the case with pictures but without
    // alternative text.
    EXPECT_EQ(found, c.expected) << c.visual << c.alternative_text;
  }
}

TEST_F(EpubWriter, ItemsComeFromFilesOrDeflatedAheadAsTheOriginalBytes) {
  epub_book book = sample_epub();
  write_file(folder.file("font.ttf"), "font bytes from the file");
  // Item 3 is the font. The bytes now come from the file, which libzip opens late, when the
  // archive is closed, so the file has to exist until `write_epub` returns.
  book.items[3].data.clear();
  book.items[3].source_path = folder.file("font.ttf");
  book.items[7].data = std::string(30000, 'x') + "第三章";  // chapter_1_3
  // Copied before `deflate_item` replaces the data in place with its compressed form.
  const std::string original = book.items[7].data;
  deflate_item(book.items[7]);
  deflate_item(book.items[0]);  // the cover image: stored anyway, so left alone
  // 30,009 bytes go in, nearly all of them one repeated letter, so a small result shows that the
  // item really was compressed here and not left for the writer.
  EXPECT_LT(book.items[7].data.size(), 1000u);
  EXPECT_EQ(book.items[0].data, testing::sample_jpeg());
  write_epub(book, path);

  // Sizes and CRC-32 agree with the bytes.
  for (const testing::zip_entry& entry : read_zip(path)) EXPECT_TRUE(entry.intact) << entry.name;
  // One inflation gives back the original, so the writer copied the prepared bytes without
  // deflating them a second time.
  EXPECT_EQ(unzip_entry(path, "EPUB/chapter_1_3.xhtml"), original);
  EXPECT_EQ(unzip_entry(path, "EPUB/image.jpg"), testing::sample_jpeg());
  EXPECT_EQ(unzip_entry(path, "EPUB/fonts/HarmonyOS_Sans_SC_Regular.ttf"),
            "font bytes from the file");
}

TEST_F(EpubWriter, GeneratedDocumentsAreAppendedWhenTheBookHasNoPlaceForThem) {
  epub_book book = sample_epub();
  // The spine of the sample still names "nav". That holds because the appended navigation item
  // gets this very id.
  book.items.resize(book.items.size() - 2);  // no NCX and navigation items
  // Takes effect only because the book has no navigation item left; otherwise the item's own file
  // name would be used.
  book.nav_file_name = "text/navigation.xhtml";
  write_epub(book, path);
  pugi::xml_document opf = parse(unzip_entry(path, "EPUB/content.opf"));
  pugi::xml_node last = opf.child("package").child("manifest").last_child();
  // The writer appends the navigation document first and the NCX after it, so the NCX is last and
  // its neighbour before it is the navigation document.
  EXPECT_STREQ(last.attribute("id").value(), "ncx");
  EXPECT_STREQ(last.previous_sibling().attribute("href").value(), "text/navigation.xhtml");
  // The links of a navigation document in a subfolder lead back up.
  std::string nav = unzip_entry(path, "EPUB/text/navigation.xhtml");
  EXPECT_NE(nav.find("href=\"../chapter_1_2.xhtml\""), std::string::npos) << nav;
}

TEST_F(EpubWriter, RefusesInconsistentBooksAndLeavesTheOldFileAlone) {
  struct row {
    const char* what;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*spoil)(epub_book&);
  };
  // A row breaks one rule in an otherwise valid book, so that the error can be traced to it. Item
  // 1 is the YAML file, which nothing else in the book depends on; "content.opf" clashes because
  // the writer reserves that name for the package document.
  const row rows[] = {
      {"duplicate id", [](epub_book& b) { b.items[1].id = "cover"; }},
      {"invalid id", [](epub_book& b) { b.items[1].id = "1 yaml"; }},
      {"climbing file name", [](epub_book& b) { b.items[1].file_name = "../evil.yaml"; }},
      {"absolute file name", [](epub_book& b) { b.items[1].file_name = "/etc/evil"; }},
      {"file name used twice", [](epub_book& b) { b.items[1].file_name = "image.jpg"; }},
      {"clash with package document", [](epub_book& b) { b.items[1].file_name = "content.opf"; }},
      {"unknown spine id", [](epub_book& b) { b.spine.push_back("nowhere"); }},
      {"empty spine", [](epub_book& b) { b.spine.clear(); }},
      {"unknown cover", [](epub_book& b) { b.cover_item_id = "nowhere"; }},
      {"no identifier", [](epub_book& b) { b.metadata.identifier.clear(); }},
      {"missing source file", [](epub_book& b) { b.items[3].source_path = "/no/such/font.ttf"; }},
      {"non-linear item outside the spine", [](epub_book& b) { b.non_linear = {"font"}; }},
      {"nothing linear",
       [](epub_book& b) {
         // Marks the whole spine as non-linear: the ids are valid, but no page would remain in the
         // linear order.
         b.non_linear = {b.spine.begin(), b.spine.end()};
       }},
      {"landmark to no item",
       [](epub_book& b) {
         b.landmarks = {{"bodymatter", "正文", "start.xhtml"}};
       }},
  };
  // Written once before the loop: the rows share the target, and a row that replaced it would be
  // caught by the check right after it.
  write_file(path, "the old book");
  for (const row& r : rows) {
    // A new sample for each row, so that the damage does not add up.
    epub_book book = sample_epub();
    r.spoil(book);
    // These faults are found while the package is planned, before the output file is opened, so no
    // temporary file is even started.
    EXPECT_THROW(write_epub(book, path), epub_write_error) << r.what;
    EXPECT_EQ(read_bytes(path), "the old book") << r.what;
  }
  // The empty braces become the end iterator, so this counts the directory entries: just the old
  // book.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1);
}

TEST_F(EpubWriter, ReplacesAnExistingFileWholeAndLeavesNoTemporaryFile) {
  write_file(path, "the old book");
  write_epub(sample_epub(), path);
  EXPECT_EQ(read_bytes(path).substr(0, 4), "PK\x03\x04");
  // The temporary file is made beside the target, so a leftover would be counted here as a second
  // entry.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1);
}

TEST_F(EpubWriter, FailedRenameLeavesTargetUntouchedAndRemovesTheTemporaryFile) {
  // A folder that holds a file cannot be replaced by a file: the rename fails after the
  // whole archive has been written.
  fs::create_directory(to_path(path));
  write_file(folder.file("book.epub/keep.txt"), "kept");
  // The error of the file layer reaches the caller as `epub_write_error`, the type `write_epub`
  // turns it into.
  EXPECT_THROW(write_epub(sample_epub(), path), epub_write_error);
  EXPECT_EQ(read_bytes(folder.file("book.epub/keep.txt")), "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1);
}

// A cover of 2.5 MiB that deflate cannot shrink: a book written in several pieces.
epub_book book_of_pieces() {
  epub_book book = sample_epub();
  // 5 × 2^19 = 2,621,440 bytes. The entry is stored, so the archive is at least that large.
  std::string cover(std::size_t{5} << 19, '\0');
  std::uint32_t state = 12345;
  for (char& c : cover) {
    // Unsigned arithmetic wraps at 2^32, and the fixed start makes the bytes the same on each run.
    // The first step gives 3,554,416,254.
    state = state * 1103515245u + 12345u;
    // Takes the top byte, 0xD3 for the first step, because the low bits of such a generator repeat
    // after short cycles.
    c = static_cast<char>(state >> 24);
  }
  book.items[0].data = std::move(cover);
  return book;
}

TEST_F(EpubWriter, ALargeBookIsWrittenInPiecesOneWriteThenAppends) {
  const epub_book book = book_of_pieces();
  {
    // Counts the appends; none fails.
    testing::failing_files appends(testing::failing_files::step::append, 1000);
    write_epub(book, path);
    // More than one append shows that the archive went to disk in pieces and was not collected
    // into a single write.
    EXPECT_GE(appends.calls(), 2u);
  }
  for (const testing::zip_entry& entry : read_zip(path)) EXPECT_TRUE(entry.intact) << entry.name;
  EXPECT_EQ(unzip_entry(path, "EPUB/image.jpg"), book.items[0].data);
  EXPECT_EQ(unzip_entry(path, "EPUB/chapter_1_3.xhtml"), book.items[7].data);

  // A disk that fills after the first piece leaves the old book whole and no temporary file.
  write_file(path, "the old book");
  {
    // With 0 in place of 1000 the very first append fails. The block limits the object's life to
    // this one attempt.
    testing::failing_files full(testing::failing_files::step::append, 0,
                                testing::failing_files::effect::full_disk, 1000);
    EXPECT_THROW(write_epub(book, path), epub_write_error);
    // The failed append is counted and no further one follows: the writer gives up at the first
    // error.
    EXPECT_EQ(full.calls(), 1u);
  }
  EXPECT_EQ(read_bytes(path), "the old book");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1);
}

TEST_F(EpubWriter, MissingFolderIsAWriteError) {
  // Missing parent folders are not created; the caller gets the same error type as for other file
  // failures.
  EXPECT_THROW(write_epub(sample_epub(), folder.file("no/such/folder/book.epub")),
               epub_write_error);
}

}  // namespace
}  // namespace qorel
