set(QOREL_BENCH_SOURCES
  bench/encoding_bench.cpp
)
