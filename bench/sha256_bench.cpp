// The digest of a saved book: file_sha256 over a 50 MB file, and the same file through the
// system's sha256sum for comparison (reported as a second benchmark when the tool exists).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "formats/update_record.h"

namespace {

const qorel::fs::path& big_file() {
  static const qorel::fs::path path = [] {
    const qorel::fs::path p = qorel::fs::temp_directory_path() / "qorel_sha256_bench.bin";
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 % 251);
    for (int i = 0; i < 50; ++i)
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    return p;
  }();
  return path;
}

void file_sha256_50mb(benchmark::State& state) {
  const auto& path = big_file();
  for (auto _ : state) benchmark::DoNotOptimize(qorel::file_sha256(path));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 50 * (1 << 20));
}
BENCHMARK(file_sha256_50mb)->Unit(benchmark::kMillisecond)->UseRealTime();

void sha256sum_tool_50mb(benchmark::State& state) {
  const std::string command = "sha256sum '" + big_file().string() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("sha256sum is not available");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 50 * (1 << 20));
}
BENCHMARK(sha256sum_tool_50mb)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
