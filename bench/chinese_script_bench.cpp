// Simplified→Traditional (Taiwan, with phrases) of a 5 KB chapter: the program's converter
// against OpenCC's own converter called directly on the same text, with the same dictionaries.
// The two should not differ measurably: the wrapper only checks the text is UTF-8 without NULs.

#include <benchmark/benchmark.h>

#include <SimpleConverter.hpp>
#include <string>

#include "encoding/chinese_script.h"
#include "platform/files.h"

namespace {

// The first 5 KB (whole lines) of the conversion tests' chapter.
const std::string& chapter() {
  static const std::string text = [] {
    std::string whole = qorel::read_file(qorel::to_path(QOREL_SOURCE_DIR) /
                                         "src/encoding/testdata/chinese_script/input.txt");
    return whole.substr(0, whole.rfind('\n', 5 * 1024) + 1);
  }();
  return text;
}

void converter_5kb(benchmark::State& state) {
  const qorel::chinese_script_converter converter("s2twp",
                                                  qorel::chinese_script_dictionary_folder());
  converter.load();
  for (auto _ : state) benchmark::DoNotOptimize(converter.convert(chapter()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chapter().size()));
}
BENCHMARK(converter_5kb);

void opencc_directly_5kb(benchmark::State& state) {
  const opencc::SimpleConverter converter(
      qorel::path_string(qorel::chinese_script_dictionary_folder() / "s2twp.json"));
  for (auto _ : state) benchmark::DoNotOptimize(converter.Convert(chapter()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chapter().size()));
}
BENCHMARK(opencc_directly_5kb);

}  // namespace
