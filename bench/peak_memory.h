#pragma once
// The process's resident memory as Linux reports it, for benchmarks that measure a peak: reset
// the peak, run the work, read how far above the start it went. Elsewhere every figure is 0.

#include <malloc.h>

#include <fstream>
#include <string>

namespace qorel::bench {

// A value of /proc/self/status in KiB ("VmHWM", "VmRSS"); 0 where there is no such file.
inline long status_kib(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(key + ":")) return std::stol(line.substr(key.size() + 1));
  }
  return 0;
}

// Starts a new peak: memory earlier work left free goes back to the system, and the kernel
// resets VmHWM to the current resident size.
inline void reset_peak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace qorel::bench
