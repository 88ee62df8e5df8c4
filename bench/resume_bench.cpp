// Resuming a 3,000-chapter EPUB download that was interrupted after 2,900 chapters: the chapter
// store holds those, so the resumed download requests exactly the 100 missing chapters. Target:
// at most 1 s besides those requests, pauses scaled to zero as in the tests. Counters: the
// requests of the resume, and the pauses a user waits with the specified 0.25 s per request,
// against those of a download from the start.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "fake_site.h"
#include "modes/qorel_epub.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "silent_console.h"
#include "store/chapter_store.h"
#include "test_time_http.h"

namespace {

using namespace qorel;
namespace fs = std::filesystem;

constexpr int kChapters = 3000;
constexpr int kInterruptedAfter = 2900;
constexpr double kSpecifiedPause = 0.25;

using bench::silent_console;

// The book on a fake site, and a snapshot of the chapter store as the interrupted download left
// it: every run of the benchmark starts from a copy of it.
struct resume_fixture {
  qorel::testing::fake_site site;
  fs::path folder = fs::temp_directory_path() / "qorel-resume-bench";
  fs::path snapshot = folder / "interrupted-store";
  fs::path store = folder / "chapters";
  std::string url;
  std::string book_path;

  qorel::download_request request() const {
    qorel::download_request r;
    r.book = qorel::book_ref_for_url(url, site.endpoint_settings());
    r.site = site.endpoint_settings();
    r.user_agent = "bench";
    return r;
  }
  qorel::program_folders folders() const { return {folder, folder / "config.json", store}; }

  resume_fixture() {
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::create_directory_symlink(fs::path(QOREL_SOURCE_DIR) / "assets", folder / "assets");
    fs::current_path(folder);

    qorel::testing::fake_book book = qorel::testing::generated_book("7300", kChapters, 300001);
    book_path = (folder / (book.title + ".epub")).string();
    url = site.origin() + "/page/" + book.id;
    // Ctrl+C while the chapter after the 2,900th is requested.
    const std::string first_missing = book.volumes[0].chapters[kInterruptedAfter].id;
    site.script_chapter(first_missing, {qorel::testing::api_fault::interrupt});
    site.add_book(std::move(book));

    silent_console console;
    set_console(&console);
    const qorel::testing::test_time_http no_pauses({.pause_scale = 0.0});
    qorel_epub(request(), folders());
    set_console(nullptr);
    fs::copy(store, snapshot, fs::copy_options::recursive);
  }
};

resume_fixture& fixture() {
  static resume_fixture instance;
  return instance;
}

void BM_resume_interrupted_epub_download(benchmark::State& state) {
  // Only while this benchmark runs: a later one measures the real pauses.
  const qorel::testing::test_time_http no_pauses({.pause_scale = 0.0});
  resume_fixture& f = fixture();
  silent_console console;
  set_console(&console);
  std::size_t requests = 0;
  bool stored_as_interrupted = true;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(f.store);
    fs::copy(f.snapshot, f.store, fs::copy_options::recursive);
    stored_as_interrupted =
        stored_as_interrupted && std::distance(fs::directory_iterator(f.store / "7300"),
                                               fs::directory_iterator{}) == kInterruptedAfter;
    fs::remove(f.book_path);
    const std::size_t before =
        f.site.requests_to(qorel::testing::fake_site::chapter_api_path).size();
    state.ResumeTiming();

    qorel_epub(f.request(), f.folders());

    state.PauseTiming();
    requests = f.site.requests_to(qorel::testing::fake_site::chapter_api_path).size() - before;
    state.ResumeTiming();
  }
  set_console(nullptr);
  if (!stored_as_interrupted)
    state.SkipWithError("the interrupted download stored other than 2,900");
  if (requests != kChapters - kInterruptedAfter)
    state.SkipWithError("not the 100 missing chapters");
  if (!fs::exists(f.book_path)) state.SkipWithError("no book written");
  state.counters["requests"] = static_cast<double>(requests);
  state.counters["pause_waited_s"] = static_cast<double>(requests) * kSpecifiedPause;
  state.counters["pause_from_start_s"] = kChapters * kSpecifiedPause;
}
BENCHMARK(BM_resume_interrupted_epub_download)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
