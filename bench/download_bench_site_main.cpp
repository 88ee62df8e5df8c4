// qorel_download_bench_site: the fake site of bench/wine-download-ratio. It serves book 7400 of
// CHAPTERS chapters of about 9 KB each (some 3,000 characters, as on the real site) and book 7401,
// the same page without chapters (the bench's empty run). Prints the
// testbed's endpoint options on its first line, then, for each book page request, a line
// "page SECONDS" with the wall clock (seconds since 1970) at which it arrived: the download's
// first request, taken by the site so that the program's own start-up is not counted. Serves
// until SIGINT or SIGTERM.
//
//   qorel_download_bench_site CHAPTERS

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fake_site.h"
#include "test_system.h"

namespace {

using qorel::testing::fake_book;

fake_book bench_book(int chapters) {
  fake_book book = qorel::testing::generated_book("7400", chapters, 400001);
  std::string paragraph = "<p>";
  for (int i = 0; i < 100; ++i) paragraph += "雾港的灯一盏一盏亮起来，";
  paragraph += "</p>";
  for (qorel::testing::fake_chapter& chapter : book.volumes[0].chapters) {
    chapter.article.clear();
    for (int i = 0; i < 3; ++i) chapter.article += paragraph;
  }
  return book;
}

fake_book empty_book() { return qorel::testing::generated_book("7401", 0, 500001); }

void note_page_request() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
  std::printf("page %lld.%06lld\n", static_cast<long long>(micros / 1000000),
              static_cast<long long>(micros % 1000000));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const int chapters = argc == 2 ? std::atoi(argv[1]) : 0;
  if (chapters <= 0) {
    std::fprintf(stderr, "usage: qorel_download_bench_site CHAPTERS\n");
    return 2;
  }
  qorel::testing::prepare_for_stop_signals();
  qorel::testing::fake_site site;
  site.add_book(bench_book(chapters));
  site.add_book(empty_book());
  site.set_page_gate(note_page_request);
  std::printf("%s\n", qorel::testing::testbed_options_line(site).c_str());
  std::fflush(stdout);
  qorel::testing::wait_for_stop_signal();
  return 0;
}
