/*
 * Tests `epub_reader` against real files in a scratch folder: books made by `write_epub`,
 * hand-built zip archives in the style of other tools, and files that are damaged on purpose. The
 * cases cover lookup by id and name, refusal of files that are no EPUB, damaged or falsely
 * declared entries, the size limits and closing. Several tests patch the bytes of a finished
 * archive, so they depend on the zip header layout as well as on the reader.
 */
#include "epub/epub_reader.h"

#include <gtest/gtest.h>

#include "epub/epub_writer.h"
#include "epub_test_support.h"

namespace qorel {
namespace {

using testing::sample_epub;
using testing::scratch_folder;
using testing::write_file;
using testing::write_zip;

// The package document sits two folders deep, so "../Text/" in its hrefs leads to "OPS/Text/" and
// not to the root of the container.
const std::string kContainer =
    "<?xml version=\"1.0\"?><container version=\"1.0\" "
    "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
    "<rootfile full-path=\"OPS/package/book.opf\" media-type=\"application/oebps-package+xml\"/>"
    "</rootfiles></container>";

// An EPUB 3 book as other tools make them: package document in a subfolder, prefixed element
// names, percent-encoded hrefs that climb out of the package folder.
const std::string kForeignPackage =
    "<?xml version=\"1.0\"?><opf:package xmlns:opf=\"http://www.idpf.org/2007/opf\" "
    "version=\"3.0\" unique-identifier=\"u\"><opf:metadata "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:identifier "
    "id=\"isbn\">isbn:1</dc:identifier>"
    "<dc:identifier id=\"u\">\n urn:uuid:19165f31-b6ae-5887-b700-4030e6228d21 </dc:identifier>"
    "</opf:metadata><opf:manifest>"
    "<opf:item id=\"c1\" href=\"../Text/Chapter%201.xhtml\" media-type=\"application/xhtml+xml\"/>"
    "<opf:item id=\"img\" href=\"../Images/%E5%B0%81%E9%9D%A2.jpg\" media-type=\"image/jpeg\"/>"
    "<opf:item id=\"gone\" href=\"../Text/missing.xhtml\" media-type=\"application/xhtml+xml\"/>"
    "</opf:manifest><opf:spine><opf:itemref idref=\"c1\"/></opf:spine></opf:package>";

// googletest builds a new fixture for each test, so no test sees another's book.file. `folder`
// must stay declared before `path`, whose initializer uses it.
class EpubReader : public ::testing::Test {
 protected:
  scratch_folder folder;
  std::string path = folder.file("book.epub");
};

TEST_F(EpubReader, ReadsItemsOfABookThisProgramWrote) {
  epub_book book = sample_epub();
  write_epub(book, path);
  epub_reader reader(path);
  EXPECT_EQ(reader.package_path(), "EPUB/content.opf");
  EXPECT_EQ(reader.unique_identifier(), "urn:qorel:123");
  EXPECT_EQ(reader.item_by_id("yaml"), "qrid: '123'\n");
  EXPECT_EQ(reader.item_by_id("cover"), testing::sample_jpeg());
  // The positions used with `book.items` in this file depend on the order in which `sample_epub`
  // lists its items; a change there has to be followed here.
  EXPECT_EQ(reader.item_by_name("chapter_1_3.xhtml"), book.items[7].data);
  EXPECT_EQ(reader.item_by_name("fonts/HarmonyOS_Sans_SC_Regular.ttf"), "not really a font");
  EXPECT_NE(reader.item_by_id("nav")->find("epub:type=\"toc\""), std::string::npos);

  EXPECT_EQ(reader.item_by_id("chapter_1_1"), std::nullopt);
  EXPECT_EQ(reader.item_by_name("chapter_1_1.xhtml"), std::nullopt);
  // The package folder is "EPUB", so two steps up would leave the container. The result is
  // nothing, not an exception.
  EXPECT_EQ(reader.item_by_name("../../outside.xhtml"), std::nullopt);
}

TEST_F(EpubReader, ReadsOrdinaryEpubBooks) {
  write_zip(path, {{"mimetype", "application/epub+zip"},
                   {"META-INF/container.xml", kContainer},
                   {"OPS/package/book.opf", kForeignPackage},
                   {"OPS/Text/Chapter 1.xhtml", "<html>one</html>"},
                   {"OPS/Images/封面.jpg", "jpeg"}});
  epub_reader reader(path);
  EXPECT_EQ(reader.item_by_id("c1"), "<html>one</html>");
  EXPECT_EQ(reader.item_by_id("img"), "jpeg");
  // `item_by_name` takes the plain name with a space, whereas the manifest's href for the same
  // file is written with "%20".
  EXPECT_EQ(reader.item_by_name("../Text/Chapter 1.xhtml"), "<html>one</html>");
  EXPECT_EQ(reader.item_by_id("gone"), std::nullopt) << "listed, but not in the container";
  EXPECT_EQ(reader.item_by_id("yaml"), std::nullopt);
  // The package lists "isbn:1" first but names the id "u" as unique, so the second identifier must
  // win, with its line break and blanks trimmed.
  EXPECT_EQ(reader.unique_identifier(), "urn:uuid:19165f31-b6ae-5887-b700-4030e6228d21");
}

TEST_F(EpubReader, FilesThatAreNoEpubAreRefused) {
  struct row {
    const char* what;
    std::vector<std::pair<std::string, std::string>> entries;  // empty: a plain text file
  };
  // The rows follow the order in which the constructor works: opening the zip, finding
  // container.xml, parsing it, finding the package document, parsing that. Each row gets one step
  // further before it fails.
  const row rows[] = {
      {"plain text", {}},
      {"zip without container", {{"mimetype", "application/epub+zip"}, {"a.txt", "x"}}},
      {"container that is no XML", {{"META-INF/container.xml", "<container"}}},
      {"container without rootfile",
       {{"META-INF/container.xml", "<container><rootfiles/></container>"}}},
      {"package document missing", {{"META-INF/container.xml", kContainer}}},
      {"package document that is no XML",
       {{"META-INF/container.xml", kContainer}, {"OPS/package/book.opf", "<package><manifest>"}}},
  };
  for (const row& r : rows) {
    if (r.entries.empty()) {
      write_file(path, "qrid: '123'\nnot a zip at all\n");
    } else {
      write_zip(path, r.entries);
    }
    // Each row overwrites the same `path`, which on Windows works only if the failed constructor
    // has released the file.
    EXPECT_THROW(epub_reader{path}, epub_error) << r.what;
  }
  EXPECT_THROW(epub_reader{folder.file("missing.epub")}, epub_error);
}

TEST_F(EpubReader, DamagedEntryIsAnErrorNotWrongBytes) {
  epub_book book = sample_epub();
  book.items[4].data = std::string(20000, 'a') + "end";  // a style sheet that deflates well
  write_epub(book, path);
  std::string bytes = testing::read_bytes(path);
  // The first occurrence of the name is taken as the one in the entry's local header, where the
  // file data comes after the name.
  size_t name = bytes.find("EPUB/style/page_styles.css");
  ASSERT_NE(name, std::string::npos);
  size_t data = name + std::string("EPUB/style/page_styles.css").size();
  // Inverting some bits in eight bytes, a little way into the compressed data, leaves headers and
  // sizes intact. The archive therefore still opens, and the damage shows only when this entry is
  // read.
  for (size_t i = data + 4; i < data + 12; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
  write_file(path, bytes);

  epub_reader reader(path);
  EXPECT_THROW(reader.item_by_id("style_nav1"), epub_error);
  // The entry is 20003 bytes long, so asking for 30000 covers all of it and the damage must be
  // reported just as for a whole read.
  EXPECT_THROW(reader.item_start_by_name("style/page_styles.css", 30000), epub_error)
      << "a look at the whole entry";
  EXPECT_EQ(reader.item_by_id("yaml"), "qrid: '123'\n") << "other entries still readable";
}

TEST_F(EpubReader, HugeDeclaredSizeIsRefusedBeforeAnythingIsAllocated) {
  write_epub(sample_epub(), path);
  std::string bytes = testing::read_bytes(path);
  const std::string name = "EPUB/metadata.yaml";
  const std::string huge = {0, 0, 0, 0x1a};  // 416 MiB, little-endian
  // The size in the entry's local header (offset 22) and in the central directory (offset 24).
  int patched = 0;
  for (size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1)) {
    // A local header has 30 fixed bytes before the name and a central directory record 46, so
    // stepping back by that much must land on the matching signature. Other occurrences of the
    // name are left alone.
    if (at >= 30 && bytes.compare(at - 30, 4, "PK\3\4") == 0) {
      bytes.replace(at - 30 + 22, 4, huge);
      ++patched;
    } else if (at >= 46 && bytes.compare(at - 46, 4, "PK\1\2") == 0) {
      bytes.replace(at - 46 + 24, 4, huge);
      ++patched;
    }
  }
  // Both copies of the size must have been changed, or the test would not be exercising the
  // declared size it means to.
  ASSERT_EQ(patched, 2);
  write_file(path, bytes);

  epub_reader reader(path);
  try {
    reader.item_by_id("yaml");
    ADD_FAILURE() << "read an entry whose size is a lie";
  } catch (const epub_error& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("EPUB文件已损坏：")) << e.what();
    // 416 MiB is also above the default item limit, but the ratio check comes first: 12 stored
    // bytes, for example, would allow at most 12 * 1032 + 1024 = 13408. The wording shows which
    // check refused.
    EXPECT_NE(e.words.find("implausible size"), std::string::npos) << e.words;
  }
}

// A small file can hold a page of gigabytes: what a reader inflates is bounded per item and per
// book, and an item beyond a bound is refused before it is inflated, with a message.
TEST_F(EpubReader, ReadsNoMoreThanItsLimits) {
  // The page and the image are larger than the container and the package document.
  write_zip(path, {{"META-INF/container.xml", kContainer},
                   {"OPS/package/book.opf", kForeignPackage},
                   {"OPS/Text/Chapter 1.xhtml", std::string(2000, 'a')},
                   {"OPS/Images/封面.jpg", std::string(2001, 'b')}});
  // The container and the package document, read on opening, count towards the book's bound.
  const std::uint64_t opening = kContainer.size() + kForeignPackage.size();
  // The page takes 2000 bytes and the image 2001, so a book bound of `opening` + 4001 is met
  // exactly and one byte less refuses the image. Likewise an item bound of 2001 admits the image
  // and 2000 does not, which shows that both bounds are inclusive.
  const struct {
    const char* what;
    epub_read_limits limits;
    const char* refusal;  // of the image; empty: read
  } cases[] = {
      {"within both", {2001, opening + 4001}, ""},
      {"image over the item bound",
       {2000, opening + 4001},
       "EPUB文件中的 OPS/Images/封面.jpg 解压后超过 2000 字节，拒绝读取："},
      {"image over the book's bound", {2001, opening + 4000}, "EPUB文件解压后的内容超过 "},
  };
  for (const auto& c : cases) {
    // A new reader for each case starts its running total at zero; a shared one would carry the
    // bytes of earlier cases along.
    epub_reader reader(path, c.limits);
    // The page is read first in each case and must succeed, so that its 2000 bytes are already
    // counted when the image is requested.
    EXPECT_EQ(reader.item_by_id("c1"), std::string(2000, 'a')) << c.what;
    if (std::string_view(c.refusal).empty()) {
      EXPECT_EQ(reader.item_by_id("img"), std::string(2001, 'b')) << c.what;
      continue;
    }
    try {
      reader.item_by_id("img");
      ADD_FAILURE() << c.what << ": read beyond the bound";
    } catch (const epub_error& refusal) {
      EXPECT_TRUE(std::string(refusal.what()).starts_with(c.refusal)) << refusal.what();
      EXPECT_TRUE(std::string(refusal.what()).ends_with(path)) << refusal.what();
    }
  }
}

TEST_F(EpubReader, AZipBombPageIsRefusedAtTheDefaultBound) {
  const std::string page_name = "OPS/Text/Chapter 1.xhtml";
  {
    std::string bomb = "<html><body>";
    // One byte over the default item bound of 64 MiB. The inner block frees this large string
    // before the reader is opened.
    bomb.resize((std::size_t{64} << 20) + 1, 'a');
    write_zip(path, {{"META-INF/container.xml", kContainer},
                     {"OPS/package/book.opf", kForeignPackage},
                     {page_name, bomb}});
  }
  // Repeated letters shrink to well under 1 MiB, yet within the ratio deflate can reach, so the
  // entry passes the plausibility check and it is the item bound that refuses it.
  EXPECT_LT(fs::file_size(to_path(path)), std::uintmax_t{1} << 20) << "a small file";
  epub_reader reader(path);
  try {
    reader.item_by_id("c1");
    ADD_FAILURE() << "inflated the bomb";
  } catch (const epub_error& refusal) {
    EXPECT_EQ(std::string(refusal.what()),
              "EPUB文件中的 " + page_name + " 解压后超过 64 MiB，拒绝读取：" + path);
  }
}

TEST_F(EpubReader, ClosedReaderReleasesTheFile) {
  write_epub(sample_epub(), path);
  epub_reader reader(path);
  reader.close();
  // After `close` a read throws instead of returning nothing, so a closed reader cannot be
  // mistaken for a book without the item.
  EXPECT_THROW(reader.item_by_id("yaml"), epub_error);
  write_epub(sample_epub(), path);  // the book can now be rewritten in place
}

}  // namespace
}  // namespace qorel
