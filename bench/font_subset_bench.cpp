// What the font costs a book: gathering the characters of every page and subsetting the CJK
// face to them, for a short book (5 chapters) and a long one (3,000), as the EPUB download does
// it once per book. Counters: the distinct characters and the size of the subset.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "encoding/utf8.h"
#include "epub/book_characters.h"
#include "epub/font_subset.h"
#include "epub/xhtml.h"
#include "modes/book_font.h"

namespace {

// A chapter page of about 5 KB: common characters with a skewed distribution, as in prose,
// punctuation of dialogue among them.
std::string chapter_page(int seed) {
  std::mt19937 random(static_cast<unsigned>(seed));
  std::geometric_distribution<int> rank(0.002);
  std::uniform_int_distribution<int> paragraph_length(40, 160);
  const std::u32string punctuation = U"，。“”‘’…—·！？：";
  std::string body;
  while (body.size() < 5000) {
    body += "<p>\xE3\x80\x80\xE3\x80\x80";
    for (int n = paragraph_length(random); n > 0; --n) {
      const char32_t c = n % 11 == 0 ? punctuation[static_cast<std::size_t>(n) % punctuation.size()]
                                     : U'\u4E00' + static_cast<char32_t>(rank(random) % 6000);
      qorel::utf8::encode(c, body);
    }
    body += "</p>";
  }
  qorel::xhtml_page page;
  page.title = "第" + std::to_string(seed) + "章";
  page.body_markup = "<h2 class=\"titlecss\">" + page.title + "</h2>" + body;
  return qorel::xhtml_document(page);
}

void BM_BookFontSubset(benchmark::State& state) {
  const auto chapters = static_cast<int>(state.range(0));
  std::vector<std::string> pages;
  for (int i = 0; i < chapters; ++i) pages.push_back(chapter_page(i));
  const qorel::font_face face(qorel::book_font_source(), qorel::book_font_face_name);
  std::size_t size = 0;
  std::size_t distinct = 0;
  for (auto _ : state) {
    qorel::book_characters characters;
    for (const std::string& page : pages) characters.add_xhtml(page);
    const std::string subset = face.subset(characters);
    size = subset.size();
    distinct = characters.code_points().size();
  }
  state.counters["characters"] = static_cast<double>(distinct);
  state.counters["subset_KiB"] = static_cast<double>(size) / 1024;
}
BENCHMARK(BM_BookFontSubset)->Arg(5)->Arg(3000)->Unit(benchmark::kMillisecond);

// Loading the face: mapping the font file and finding the face in the collection.
void BM_BookFontLoad(benchmark::State& state) {
  for (auto _ : state) {
    const qorel::font_face face(qorel::book_font_source(), qorel::book_font_face_name);
    benchmark::DoNotOptimize(&face);
  }
}
BENCHMARK(BM_BookFontLoad)->Unit(benchmark::kMillisecond);

}  // namespace
