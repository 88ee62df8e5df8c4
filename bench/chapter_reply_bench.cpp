// The chapter step on a reply as the site sends it (classed paragraphs, spans and line breaks;
// articles of 3,000 and 9,000 bytes, replies of about 3.5 and 10 KB): the reply's JSON read, and
// the whole step from the reply's bytes to the chapter's plain text. Targets: the JSON at most
// 3 µs for the 3.5 KB reply; the whole step at least 3 × the Python stack's on the same reply
// (json.loads and re). The reading through a JSON object built from the reply (nlohmann's, the
// program's first) is timed beside it.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "fake_site.h"
#include "platform/http.h"
#include "site/chapter_fetch.h"
#include "site/chapter_reply.h"

namespace {

using namespace qorel;

std::string site_article(std::size_t bytes) {
  std::string article = "<h1 class=\"chapter-title\">第12章 雾港</h1>";
  for (int i = 0; article.size() < bytes; ++i) {
    article += "<p class=\"p" + std::to_string(i % 3) + "\"><span class=\"s" +
               std::to_string(i % 2) +
               "\">夜色渐深，</span>城中的灯火一盏盏熄灭，<br/>只有客栈的窗口还亮着。“走吧。”</p>";
  }
  return article;
}

// The reply of a chapter whose article holds about `article_bytes` bytes.
http_reply site_reply(const benchmark::State& state) {
  const auto article_bytes = static_cast<std::size_t>(state.range(0));
  qorel::testing::fake_chapter chapter{"8012", "第12章 雾港", site_article(article_bytes), {}, {}};
  return http_reply{
      200, qorel::testing::render_chapter_reply(qorel::testing::render_chapter_content(chapter)),
      "utf-8"};
}

void BM_chapter_reply_json(benchmark::State& state) {
  const std::string body = site_reply(state).text();
  for (auto _ : state) {
    chapter_reply read = read_chapter_reply(body);
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
  state.counters["reply_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_chapter_reply_json)->Arg(3000)->Arg(9000)->Unit(benchmark::kMicrosecond);

void BM_chapter_reply_json_as_built_object(benchmark::State& state) {
  const std::string body = site_reply(state).text();
  for (auto _ : state) {
    const auto json = nlohmann::json::parse(body);
    std::string content = json.at("data").at("content").get<std::string>();
    benchmark::DoNotOptimize(content);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
  state.counters["reply_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_chapter_reply_json_as_built_object)
    ->Arg(3000)
    ->Arg(9000)
    ->Unit(benchmark::kMicrosecond);

// Reply bytes to plain text: the body as UTF-8, its JSON, the article cut and converted.
void BM_chapter_step_reply_to_text(benchmark::State& state) {
  const http_reply reply = site_reply(state);
  for (auto _ : state) {
    chapter_reply read = read_chapter_reply(reply.text());
    std::string text = chapter_html_to_text(article_inner(read.content));
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.body.size()));
}
BENCHMARK(BM_chapter_step_reply_to_text)->Arg(3000)->Arg(9000)->Unit(benchmark::kMicrosecond);

}  // namespace
