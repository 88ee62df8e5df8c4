set(QOREL_BENCH_SOURCES
  bench/encoding_bench.cpp
  bench/epub_bench.cpp
  bench/site_bench.cpp
  bench/epub_update_bench.cpp
  bench/sha256_bench.cpp
  bench/resume_bench.cpp
)
