// Encoding a whole book: about 5 MB of Chinese text (mostly common hanzi, with punctuation,
// ASCII and line breaks) written as utf-8, gb18030 and utf-16. Reports bytes per second of input.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "encoding/encode.h"

namespace {

constexpr std::size_t book_bytes = 5 * 1024 * 1024;

void append_utf8(std::string& s, char32_t cp) {
  if (cp < 0x80) {
    s.push_back(static_cast<char>(cp));
  } else {
    s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

const std::string& chinese_book() {
  static const std::string book = [] {
    std::mt19937 rng(42);
    // A novel uses a few thousand distinct characters, most of them often.
    std::uniform_int_distribution<char32_t> common(0x4E00, 0x4E00 + 3500);
    const std::u32string punctuation = U"，。“”！？：……——《》";
    std::string text;
    text.reserve(book_bytes + 64);
    int in_line = 0;
    while (text.size() < book_bytes) {
      const unsigned roll = rng() % 100;
      if (roll < 8) {
        append_utf8(text, punctuation[rng() % punctuation.size()]);
      } else if (roll < 9) {
        append_utf8(text, static_cast<char32_t>('0' + rng() % 10));
      } else {
        append_utf8(text, common(rng));
      }
      if (++in_line == 120) {
        text += "\n\n";
        in_line = 0;
      }
    }
    return text;
  }();
  return book;
}

void encode_book(benchmark::State& state, const char* encoding) {
  const std::string& book = chinese_book();
  for (auto _ : state) {
    std::string bytes = qorel::encode_text(book, encoding);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(book.size()));
}

BENCHMARK_CAPTURE(encode_book, utf_8, "utf-8")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode_book, gb18030, "gb18030")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode_book, utf_16, "utf-16")->Unit(benchmark::kMillisecond);

}  // namespace
