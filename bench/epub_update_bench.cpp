// The EPUB update of a long book that has not changed, on the command line: every page comes
// from the old book, no chapter is requested, nothing is rebuilt. Targets: at 3,000 and 30,000
// chapters within 2 × the time and memory of reading the book page and opening the book (timed
// beside it), and time growing linearly with the chapter count. Also the cost of checking reused
// page bodies against rewriting them all.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "epub/epub_reader.h"
#include "epub/xhtml.h"
#include "fake_site.h"
#include "formats/epub_id_record.h"
#include "modes/book_page_read.h"
#include "modes/epub_layout.h"
#include "modes/qorel_epub.h"
#include "peak_memory.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "silent_console.h"
#include "site/book_reference.h"
#include "test_time_http.h"
#include "update/epub_update.h"

namespace {

using namespace qorel;

using bench::reset_peak;
using bench::silent_console;
using bench::status_kib;

// A fake site with one generated book per chapter count, and the book downloaded once into a
// scratch working folder that holds the assets.
struct update_fixture {
  qorel::testing::fake_site site;
  std::filesystem::path folder;
  std::map<int, std::string> books;

  update_fixture() {
    folder = std::filesystem::temp_directory_path() / "qorel-epub-update-bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::create_directory_symlink(
        std::filesystem::path(__FILE__).parent_path().parent_path() / "assets", folder / "assets");
    std::filesystem::current_path(folder);
  }

  // No chapter store: every measured update reads the whole book.
  qorel::program_folders folders() const { return {folder, folder / "config.json", {}}; }

  const std::string& book(int chapters) {
    auto found = books.find(chapters);
    if (found != books.end()) return found->second;
    std::string id = std::to_string(900000 + chapters);
    qorel::testing::fake_book fake =
        qorel::testing::generated_book(id, chapters, 100000 + chapters * 10L);
    site.add_book(fake);
    qorel::download_request request;
    request.book = {id, site.origin() + "/page/" + id};
    request.user_agent = "bench";
    request.site = site.endpoint_settings();
    const qorel::testing::test_time_http no_pauses({.pause_scale = 0.0});
    qorel_epub(request, folders());
    return books[chapters] = (folder / (fake.title + ".epub")).string();
  }
};

update_fixture& fixture() {
  static update_fixture instance;
  return instance;
}

void BM_update_unchanged_book(benchmark::State& state) {
  silent_console console;
  set_console(&console);
  // Only while this benchmark runs: a later one measures the real pauses.
  const qorel::testing::test_time_http no_pauses({.pause_scale = 0.0});
  const std::string& path = fixture().book(static_cast<int>(state.range(0)));
  std::size_t requests =
      fixture().site.requests_to(qorel::testing::fake_site::chapter_api_path).size();
  long peak_kib = 0;
  long growth_kib = 0;
  long before_kib = 0;
  for (auto _ : state) {
    state.PauseTiming();
    reset_peak();
    before_kib = status_kib("VmRSS");
    state.ResumeTiming();
    qorel_epub_update(qorel::to_path(path),
                      {qorel::update_kind::unattended, "bench", fixture().folders(),
                       fixture().site.endpoint_settings()});
    peak_kib = std::max(peak_kib, status_kib("VmHWM"));
    growth_kib = std::max(growth_kib, status_kib("VmHWM") - before_kib);
  }
  set_console(nullptr);
  if (fixture().site.requests_to(qorel::testing::fake_site::chapter_api_path).size() != requests)
    state.SkipWithError("the update requested chapters");
  state.counters["rss_before_MiB"] = static_cast<double>(before_kib) / 1024;
  state.counters["peak_rss_MiB"] = static_cast<double>(peak_kib) / 1024;
  // What the update itself added on top of the process (fake site and its book included).
  state.counters["update_peak_MiB"] = static_cast<double>(growth_kib) / 1024;
  state.counters["book_MiB"] =
      static_cast<double>(std::filesystem::file_size(path)) / (1024 * 1024);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_update_unchanged_book)
    ->Arg(3000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// What the unchanged update cannot do without, its yardstick: the book page read as the update
// reads it (with the cover) and the old book opened with its id record.
void BM_read_book_page_and_open_book(benchmark::State& state) {
  silent_console console;
  set_console(&console);
  const qorel::testing::test_time_http no_pauses({.pause_scale = 0.0});
  const std::string& path = fixture().book(static_cast<int>(state.range(0)));
  const std::string id = std::to_string(900000 + state.range(0));
  long peak_kib = 0;
  long before_kib = 0;
  bool read = true;
  for (auto _ : state) {
    state.PauseTiming();
    reset_peak();
    before_kib = status_kib("VmRSS");
    state.ResumeTiming();
    book_details details;
    details.book_id = id;
    details.page_url = book_page_url(id, fixture().site.endpoint_settings());
    const epub_page_read page =
        read_epub_book_page(details, std::string("bench"), info_line::skipped, update_page_wording);
    epub_reader book(path);
    read = read && !page.failure && book.item_by_id(id_record_item_id).has_value();
    peak_kib = std::max(peak_kib, status_kib("VmHWM") - before_kib);
  }
  set_console(nullptr);
  if (!read) state.SkipWithError("the page or the book was not read");
  state.counters["peak_MiB"] = static_cast<double>(peak_kib) / 1024;
}
BENCHMARK(BM_read_book_page_and_open_book)
    ->Arg(3000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A chapter body of about 3,000 characters in 30 paragraphs, as our pages store it.
std::string stored_body() {
  std::string body;
  for (int i = 0; i < 30; ++i)
    body +=
        "<p>　　这是一段用来衡量的正文，他说：“走吧”，于是众人起身 &amp; "
        "离去。一二三四五六七八九十。</p>\n";
  return body;
}

// What the update does with each reused body: a strict well-formedness check.
void BM_reused_body_checked(benchmark::State& state) {
  const std::string body = stored_body();
  for (auto _ : state) benchmark::DoNotOptimize(reusable_markup(body));
  state.SetBytesProcessed(state.iterations() * static_cast<long>(body.size()));
}
BENCHMARK(BM_reused_body_checked);

// The alternative: rewriting every reused body through the HTML parser.
void BM_reused_body_rewritten(benchmark::State& state) {
  const std::string body = stored_body();
  for (auto _ : state) benchmark::DoNotOptimize(to_xhtml_fragment(body));
  state.SetBytesProcessed(state.iterations() * static_cast<long>(body.size()));
}
BENCHMARK(BM_reused_body_rewritten);

}  // namespace
