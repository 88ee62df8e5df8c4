#pragma once
// A zip archive as a test sees it, read with libzip: every entry in archive order with its
// compression method and its bytes, checked against the sizes and CRC-32 the archive records.

#include <optional>
#include <string>
#include <vector>

namespace qorel::testing {

struct zip_entry {
  std::string name;
  bool deflated = false;  // false: stored
  std::string data;
  bool intact = false;  // the bytes read back whole and agree with the recorded size and CRC-32
};

// Every entry of the archive at `path` (UTF-8), in archive order; an empty list when it cannot
// be opened.
std::vector<zip_entry> read_zip(const std::string& path);

// The bytes of entry `name`, or nothing when the archive has no such entry.
std::optional<std::string> zip_entry_data(const std::string& path, const std::string& name);

}  // namespace qorel::testing
