#pragma once
// The first bytes of many entries of one zip archive, read without opening each entry: the
// archive's central directory says where each entry's data lies, one buffered reading of the file
// and one inflater, set up once, give its start. For a look at the start of thousands of chapter
// pages, where libzip's opening of an entry (its sources, its inflater) costs more than the
// inflating.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorel {

// What the archive's own reader (libzip) says of an entry, which a start read here must agree
// with.
struct zip_entry_facts {
  std::uint64_t size = 0;       // inflated
  std::uint64_t comp_size = 0;  // as stored
  std::uint32_t crc = 0;
  bool deflated = false;  // else stored as it is
};

class zip_starts {
 public:
  // Reads the central directory of the archive at `path` (UTF-8), which must list `entries`
  // entries, as many as the archive's own reader found. Never throws: an archive whose directory
  // cannot be read here only makes every `start` give nothing.
  zip_starts(const std::string& path, std::uint64_t entries);
  ~zip_starts();
  zip_starts(const zip_starts&) = delete;
  zip_starts& operator=(const zip_starts&) = delete;

  // The first `at_most` inflated bytes of the entry at `index` (its directory position) named
  // `name` (all of them when it is shorter; then its length and CRC-32 are checked). Nothing
  // whenever this reader cannot vouch for the bytes: the entry is not where the directory says,
  // not as `facts` describe it, or does not inflate cleanly. The caller then reads the entry as
  // usual, which finds whatever is wrong with it.
  std::optional<std::string> start(std::uint64_t index, std::string_view name,
                                   const zip_entry_facts& facts, std::size_t at_most);

 private:
  // Up to `length` bytes at `offset`, fewer only at the end of the file; valid until the next
  // call.
  std::string_view bytes_at(std::uint64_t offset, std::size_t length);
  bool read_directory(std::uint64_t entries);

  struct inflater;
  std::ifstream file_;
  std::uint64_t file_size_ = 0;
  std::string window_;  // bytes of the file from `window_start_`
  std::uint64_t window_start_ = 0;
  std::vector<std::uint64_t> local_headers_;  // per entry; empty when unusable
  std::unique_ptr<inflater> inflater_;
};

}  // namespace qorel
