#pragma once
// Helpers shared by the EPUB tests: files by UTF-8 name, hand-made zip archives and a small
// book in the layout the downloads use.

#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <utility>
#include <vector>

#include "epub/epub_book.h"
#include "platform/files.h"
#include "sample_images.h"
#include "scratch_folder.h"

namespace qorel::testing {

// Whole file as bytes (UTF-8 path).
inline std::string read_bytes(const std::string& path) { return read_file(to_path(path)); }

inline void write_file(const std::string& path, const std::string& bytes) {
  write_bytes(to_path(path), bytes);
}

// A zip archive with exactly these entries, in order, deflated.
inline void write_zip(const std::string& path,
                      const std::vector<std::pair<std::string, std::string>>& entries) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const auto& [name, data] : entries) {
    zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

// A book in the layout of the downloads: cover, id record, intro page, font, two style sheets,
// chapter pages and the generated NCX and navigation document at the end. Its table covers the
// awkward cases: volume 1 lost its first chapter (its section has no page of its own), volume 2
// has no chapter at all, and so has the last volume 4.
inline epub_book sample_epub(std::string font_bytes = "not really a font") {
  epub_book book;
  book.metadata = {"urn:qorel:123", "A & B <C>", "zh-CN", {"作者"}, "简介 & summary", "", ""};
  book.metadata.modified = "2026-12-15T10:00:00Z";
  book.cover_item_id = "cover";
  auto page = [](const std::string& title, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"zh-CN\" xml:lang=\"zh-CN\">"
           "<head><title>" +
           title + "</title></head>\n<body>" + body + "</body>\n</html>\n";
  };
  book.items = {
      {"cover", "image.jpg", "image/jpeg", sample_jpeg(), ""},
      {"yaml", "metadata.yaml", "application/octet-stream", "qrid: '123'\n", ""},
      {"intro", "intro.xhtml", "application/xhtml+xml", page("Introduction", "<p>intro</p>"), ""},
      {"font", "fonts/HarmonyOS_Sans_SC_Regular.ttf", "application/vnd.ms-opentype",
       std::move(font_bytes), ""},
      {"style_nav1", "style/page_styles.css", "text/css", "p { margin: 0; }\n", ""},
      {"style_nav2", "style/stylesheet.css", "text/css", ".titlecss { font-weight: bold; }\n", ""},
  };
  const std::pair<const char*, const char*> chapters[] = {
      {"chapter_1_2", "第二章"}, {"chapter_1_3", "第三章"}, {"chapter_3_1", "第一章"}};
  for (const auto& [id, title] : chapters) {
    book.items.push_back({id, std::string(id) + ".xhtml", "application/xhtml+xml",
                          page(title, std::string("<p>") + title + "</p>"), ""});
  }
  book.items.push_back({"ncx", "toc.ncx", "application/x-dtbncx+xml", "", ""});
  book.items.push_back({"nav", "nav.xhtml", "application/xhtml+xml", "", "nav"});
  book.spine = {"nav", "intro", "chapter_1_2", "chapter_1_3", "chapter_3_1"};
  book.toc = {
      {"简介", "intro.xhtml", "intro", {}},
      {"第一卷",
       "",
       "",
       {{"第二章", "chapter_1_2.xhtml", "", {}}, {"第三章", "chapter_1_3.xhtml", "", {}}}},
      {"第二卷 空", "", "", {}},
      {"第三卷", "chapter_3_1.xhtml", "", {{"第一章", "chapter_3_1.xhtml", "", {}}}},
      {"第四卷 空", "", "", {}},
  };
  return book;
}

}  // namespace qorel::testing
