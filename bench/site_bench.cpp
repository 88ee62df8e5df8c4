// Speed of the site client: reading a large book page, turning a chapter into text, and fetching
// a chapter from the fake site over a kept-alive connection.

#include <benchmark/benchmark.h>

#include "fake_site.h"
#include "site/book_page.h"
#include "site/chapter_fetch.h"

namespace qorel {
namespace {

void read_book_page_of_10000_chapters(benchmark::State& state) {
  testing::fake_book book = testing::generated_book("7200", 10000, 100000);
  // Titles and links of the length the site's have, for a page of about 1.4 MB.
  for (auto& chapter : book.volumes[0].chapters) chapter.title += "：夜雨初歇时";
  const std::string html = testing::render_book_page(book, "https://www.qorel-novels.example");
  for (auto _ : state) {
    book_page page = parse_book_page(html, book_form::epub);
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * html.size()));
  state.counters["html_bytes"] = static_cast<double>(html.size());
}
BENCHMARK(read_book_page_of_10000_chapters)->Unit(benchmark::kMillisecond);

// Times the conversion of `article` as the chapter API's reply carries it.
void time_chapter_to_text(benchmark::State& state, const std::string& article) {
  testing::fake_chapter chapter{"1", "第1章", article, {}, {}};
  const std::string content = testing::render_chapter_content(chapter);
  for (auto _ : state) {
    std::string text = chapter_html_to_text(article_inner(content));
    benchmark::DoNotOptimize(text);
  }
  state.counters["article_bytes"] = static_cast<double>(article.size());
}

void chapter_of_5_kb_to_text(benchmark::State& state) {
  std::string article;
  while (article.size() < 5000)
    article += "<p>夜色渐深，城中的灯火一盏盏熄灭，只有客栈的窗口还亮着。</p>";
  time_chapter_to_text(state, article);
}
BENCHMARK(chapter_of_5_kb_to_text)->Unit(benchmark::kMicrosecond);

// A chapter as the site sends it: the document head embedded in the article, classed paragraphs,
// spans and line breaks, each of which takes a removal of its own.
void site_chapter_of_5_kb_to_text(benchmark::State& state) {
  std::string article =
      "<!--?xml version=\"1.0\" encoding=\"utf-8\"?--><!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML "
      "1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\"><html "
      "xmlns=\"http://www.w3.org/1999/xhtml\"><head><meta charset=\"utf-8\"/><link "
      "rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/><title>第1章</title></head><body>"
      "<h1 class=\"chapter-title\">第1章 出发</h1>";
  for (int i = 0; article.size() < 5000; ++i) {
    article += "<p class=\"p" + std::to_string(i % 3) + "\"><span class=\"s" +
               std::to_string(i % 2) +
               "\">夜色渐深，</span>城中的灯火一盏盏熄灭，<br/>只有客栈的窗口还亮着。</p>";
  }
  article += "</body></html>";
  time_chapter_to_text(state, article);
}
BENCHMARK(site_chapter_of_5_kb_to_text)->Unit(benchmark::kMicrosecond);

void fetch_chapter_from_the_fake_site(benchmark::State& state) {
  testing::fake_site site;
  const chapter_entry entry{"第1章 出发", "/reader/8001"};
  const request_headers headers{"bench"};
  const fetch_plan plan{.site = site.endpoint_settings()};
  for (auto _ : state) {
    auto result = get_api(entry, headers, book_form::text, plan);
    if (!result) state.SkipWithError("chapter not fetched");
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(fetch_chapter_from_the_fake_site)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qorel
