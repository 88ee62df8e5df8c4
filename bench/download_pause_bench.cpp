// A whole text download of a 120-chapter book with the real pauses (0.25 s before each chapter
// request), with and without the chapter store that keeps each chapter as it arrives. Target: the
// whole download takes at most 1.01 × its mandated pauses, the store included. Counters: that
// ratio, and the milliseconds each chapter costs besides its pause.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "fake_site.h"
#include "modes/chapter_loop.h"
#include "modes/qorel_normal.h"
#include "platform/console.h"
#include "silent_console.h"

namespace {

using namespace qorel;
namespace fs = std::filesystem;

using bench::silent_console;

constexpr int kChapters = 120;

// The book on a fake site, chapters of about 9 KB (some 3,000 characters) as on the real site.
struct download_fixture {
  qorel::testing::fake_site site;
  fs::path folder = fs::temp_directory_path() / "qorel-download-pause-bench";
  std::string url;
  std::string title;

  download_fixture() {
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::current_path(folder);
    qorel::testing::fake_book book = qorel::testing::generated_book("7400", kChapters, 400001);
    for (qorel::testing::fake_chapter& chapter : book.volumes[0].chapters) {
      std::string paragraph = "<p>";
      for (int i = 0; i < 100; ++i) paragraph += "雾港的灯一盏一盏亮起来，";
      paragraph += "</p>";
      for (int i = 0; i < 3; ++i) chapter.article += paragraph;
    }
    title = book.title;
    url = site.origin() + "/page/" + book.id;
    site.add_book(std::move(book));
  }
};

download_fixture& fixture() {
  static download_fixture instance;
  return instance;
}

void BM_whole_download_with_real_pauses(benchmark::State& state) {
  download_fixture& f = fixture();
  const bool with_store = state.range(0) != 0;
  const fs::path store = f.folder / "chapters";
  silent_console console;
  set_console(&console);
  const double pauses = kChapters * chapter_pause_seconds;
  double elapsed = 0;
  bool complete = true;
  for (auto _ : state) {
    fs::remove_all(store);
    fs::remove(f.folder / (f.title + ".txt"));
    download_request request;
    request.book = book_ref_for_url(f.url, f.site.endpoint_settings());
    request.site = f.site.endpoint_settings();
    request.user_agent = "bench";
    const auto start = std::chrono::steady_clock::now();
    const book_report report =
        qorel_n(request, {f.folder, f.folder / "config.json", with_store ? store : fs::path()});
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed);
    complete = complete && report.status == book_status::complete && report.fetched == kChapters;
  }
  set_console(nullptr);
  if (!complete) state.SkipWithError("the download did not fetch every chapter");
  // A benchmark before this one that left the pauses scaled down would make this one measure
  // nothing. (A pause counts from the reply before it: the work on each chapter hides in it.)
  if (elapsed < 0.9 * pauses) state.SkipWithError("the download waited far less than its pauses");
  state.SetLabel(with_store ? "chapter store" : "no store");
  state.counters["ratio_to_pauses"] = elapsed / pauses;
  state.counters["ms_per_chapter_besides_pause"] = (elapsed - pauses) * 1000 / kChapters;
}
BENCHMARK(BM_whole_download_with_real_pauses)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
