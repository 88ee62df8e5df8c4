// The peak memory of a whole text download of a long book, against the size of the book it
// writes. Target: at most 1.25 × the encoded book plus a constant, in UTF-8 and in GBK (whose
// book is two thirds of the UTF-8 one), for a first download and for one that replaces a saved
// copy of the book (which reads the saved copy to see that the new one loses no chapter).
// Counters: the download's peak above the memory before it, the book's size and their ratio; the
// growth of the peak from 1,000 to 3,000 chapters over the growth of the book is the memory a
// byte of the book takes.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>

#include "fake_site.h"
#include "modes/qorel_normal.h"
#include "peak_memory.h"
#include "platform/console.h"
#include "silent_console.h"
#include "test_time_http.h"

namespace {

using namespace qorel;
namespace fs = std::filesystem;

// Books of chapters of some 3,000 characters (about 9 KB of UTF-8) on a fake site, one per
// chapter count: two counts tell the memory a book's bytes take from the constant beside them.
struct memory_fixture {
  qorel::testing::fake_site site;
  fs::path folder = fs::temp_directory_path() / "qorel-text-memory-bench";
  struct book_place {
    std::string url;
    std::string title;
  };
  std::map<int, book_place> books;

  memory_fixture() {
    site.set_recording(false);
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::current_path(folder);
  }

  const book_place& book(int chapters) {
    auto found = books.find(chapters);
    if (found != books.end()) return found->second;
    const std::string id = std::to_string(7500 + chapters);
    qorel::testing::fake_book book =
        qorel::testing::generated_book(id, chapters, 500001 + chapters * 10L);
    std::string paragraph = "<p>";
    for (int i = 0; i < 100; ++i) paragraph += "雾港的灯一盏一盏亮起来，";
    paragraph += "</p>";
    for (qorel::testing::fake_chapter& chapter : book.volumes[0].chapters)
      for (int i = 0; i < 3; ++i) chapter.article += paragraph;
    book_place place{site.origin() + "/page/" + book.id, book.title};
    site.add_book(std::move(book));
    return books[chapters] = place;
  }
};

memory_fixture& fixture() {
  static memory_fixture instance;
  return instance;
}

void BM_text_download_peak_memory(benchmark::State& state) {
  memory_fixture& f = fixture();
  const std::string encoding = state.range(0) == 0 ? "utf-8" : "gbk";
  const bool replaces_saved = state.range(1) != 0;
  const int chapters = static_cast<int>(state.range(2));
  const memory_fixture::book_place& place = f.book(chapters);
  const fs::path book = f.folder / (place.title + ".txt");
  bench::silent_console console;
  set_console(&console);
  const qorel::testing::test_time_http no_pauses({.pause_scale = 0.0});
  download_request request;
  request.book = book_ref_for_url(place.url, f.site.endpoint_settings());
  request.site = f.site.endpoint_settings();
  request.user_agent = "bench";
  request.encoding = encoding;
  const program_folders folders{f.folder, f.folder / "config.json", {}};
  long growth_kib = 0;
  bool complete = true;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(book);
    fs::remove_all(f.folder / "data");
    if (replaces_saved) qorel_n(request, folders);
    bench::reset_peak();
    const long before_kib = bench::status_kib("VmRSS");
    state.ResumeTiming();
    const book_report report = qorel_n(request, folders);
    growth_kib = std::max(growth_kib, bench::status_kib("VmHWM") - before_kib);
    complete = complete && report.status == book_status::complete && report.fetched == chapters;
  }
  set_console(nullptr);
  if (!complete) state.SkipWithError("the download did not fetch every chapter");
  const double book_mib = static_cast<double>(fs::file_size(book)) / (1024 * 1024);
  state.SetLabel(encoding + (replaces_saved ? ", replacing a saved copy" : ", first download"));
  state.counters["peak_MiB"] = static_cast<double>(growth_kib) / 1024;
  state.counters["book_MiB"] = book_mib;
  state.counters["peak_to_book"] = static_cast<double>(growth_kib) / 1024 / book_mib;
}
BENCHMARK(BM_text_download_peak_memory)
    ->ArgsProduct({{0, 1}, {0, 1}, {1000, 3000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
