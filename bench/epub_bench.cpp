// Building and writing a large EPUB book: 3,000 chapters of about 5 KB of Chinese text each,
// grouped in 10 volumes, with the embedded font (the subset holding the book's characters). Reports
// the time and, as counters, the process's peak resident memory during one build and write
// ("peak_MiB", Linux only) and the size of the written file.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "epub/book_characters.h"
#include "epub/epub_writer.h"
#include "epub/font_subset.h"
#include "epub/xhtml.h"
#include "modes/book_font.h"
#include "peak_memory.h"

namespace {

namespace fs = std::filesystem;

constexpr int kVolumes = 10;
constexpr int kChaptersPerVolume = 300;
constexpr size_t kChapterBytes = 5000;

fs::path asset_folder() { return fs::path(__FILE__).parent_path().parent_path() / "assets"; }

std::string read_asset(const std::string& name) {
  std::ifstream in(asset_folder() / name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Site markup of one chapter: paragraphs of common CJK characters drawn with a skewed
// distribution, so that it compresses about as well as real prose.
std::string chapter_markup(int seed) {
  std::mt19937 random(static_cast<unsigned>(seed));
  std::geometric_distribution<int> rank(0.004);
  std::uniform_int_distribution<int> paragraph_length(40, 160);
  std::string out;
  while (out.size() < kChapterBytes) {
    out += "<p>\xE3\x80\x80\xE3\x80\x80";  // two ideographic spaces
    for (int n = paragraph_length(random); n > 0; --n) {
      char32_t c = n % 23 == 0 ? U'\uFF0C' : U'\u4E00' + static_cast<char32_t>(rank(random) % 2000);
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
    out += "\xE3\x80\x82</p>\n";
  }
  return out;
}

// The peak resident memory since the last reset, in MiB; 0 where /proc is missing.
double peak_mib() { return static_cast<double>(qorel::bench::status_kib("VmHWM")) / 1024.0; }

// The site's markup of the chapters, made before timing starts (in the program it comes from
// the network). Chapters are compressed one by one, so repeating a few dozen texts costs the
// same as 3,000 different ones.
const std::vector<std::string>& site_chapters() {
  static const std::vector<std::string> chapters = [] {
    std::vector<std::string> out;
    for (int seed = 0; seed < 64; ++seed) out.push_back(chapter_markup(seed));
    return out;
  }();
  return chapters;
}

// The book as the EPUB download builds it, from the site's markup of every chapter, with the
// subset of the font that holds its characters. With `deflate_pages` each chapter page is
// compressed as soon as it is made.
qorel::epub_book build_book(bool deflate_pages) {
  using qorel::epub_item;
  qorel::epub_book book;
  book.metadata = {"urn:qorel:7000000000000000000", "基准测试之书", "zh-CN", {"作者"}, "简介", "",
                   "2026-12-15T10:00:00Z"};
  book.cover_item_id = "cover";
  book.items.push_back({"cover", "image.jpg", "image/jpeg", std::string(60000, '\x7f'), ""});
  book.items.push_back(
      {"yaml", "metadata.yaml", "application/octet-stream", "qrid: '7000000000000000000'\n", ""});
  qorel::xhtml_page intro;
  intro.title = "Introduction";
  intro.body_markup = "<p>简介</p>";
  book.items.push_back(
      {"intro", "intro.xhtml", "application/xhtml+xml", qorel::xhtml_document(intro), ""});
  book.items.push_back(
      {"font", "fonts/HarmonyOS_Sans_SC_Regular.ttf", "application/vnd.ms-opentype", "", ""});
  const std::size_t font_index = book.items.size() - 1;
  qorel::book_characters characters;
  book.items.push_back(
      {"style_nav1", "style/page_styles.css", "text/css", read_asset("page_styles.css"), ""});
  book.items.push_back(
      {"style_nav2", "style/stylesheet.css", "text/css", read_asset("stylesheet.css"), ""});
  book.spine = {"nav", "intro"};
  book.toc.push_back({"简介", "intro.xhtml", "intro", {}});
  book.items.reserve(book.items.size() + kVolumes * kChaptersPerVolume + 2);
  for (int volume = 1; volume <= kVolumes; ++volume) {
    qorel::epub_toc_entry section{"第" + std::to_string(volume) + "卷", "", "", {}};
    for (int position = 1; position <= kChaptersPerVolume; ++position) {
      std::string name = "chapter_" + std::to_string(volume) + "_" + std::to_string(position);
      std::string title = "第" + std::to_string(position) + "章 标题";
      qorel::xhtml_page page;
      page.title = title;
      page.stylesheet_hrefs = {"style/page_styles.css", "style/stylesheet.css"};
      page.body_markup = "<h2 class=\"titlecss\">" + qorel::escape_xml_text(title) + "</h2>" +
                         qorel::to_xhtml_fragment(site_chapters()[(volume * 37 + position) % 64]);
      book.items.push_back(
          {name, name + ".xhtml", "application/xhtml+xml", qorel::xhtml_document(page), ""});
      characters.add_xhtml(book.items.back().data);
      if (deflate_pages) qorel::deflate_item(book.items.back());
      book.spine.push_back(name);
      if (position == 1) section.href = name + ".xhtml";
      section.children.push_back({title, name + ".xhtml", "", {}});
    }
    book.toc.push_back(std::move(section));
  }
  static const qorel::font_face face(qorel::book_font_source(), qorel::book_font_face_name);
  book.items[font_index].data = face.subset(characters);
  book.items.push_back({"ncx", "toc.ncx", "application/x-dtbncx+xml", "", ""});
  book.items.push_back({"nav", "nav.xhtml", "application/xhtml+xml", "", "nav"});
  return book;
}

fs::path output_path() {
  return fs::temp_directory_path() /
         ("qorel-epub-bench-" + std::to_string(std::random_device()()) + ".epub");
}

// Argument 1: chapter pages compressed as they are added (the intended use); 0: held as text.
void BM_EpubBuildAndWrite(benchmark::State& state) {
  site_chapters();
  fs::path path = output_path();
  double peak = 0;
  for (auto _ : state) {
    qorel::bench::reset_peak();
    qorel::epub_book book = build_book(state.range(0) != 0);
    qorel::write_epub(book, path.string());
    peak = std::max(peak, peak_mib());
  }
  state.counters["peak_MiB"] = peak;
  state.counters["file_MiB"] = static_cast<double>(fs::file_size(path)) / (1 << 20);
  fs::remove(path);
}
BENCHMARK(BM_EpubBuildAndWrite)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// The writer alone, on a book built beforehand (argument as above).
void BM_EpubWrite(benchmark::State& state) {
  fs::path path = output_path();
  qorel::epub_book book = build_book(state.range(0) != 0);
  for (auto _ : state) qorel::write_epub(book, path.string());
  state.counters["file_MiB"] = static_cast<double>(fs::file_size(path)) / (1 << 20);
  fs::remove(path);
}
BENCHMARK(BM_EpubWrite)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
