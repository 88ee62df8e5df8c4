/*
 * Loads a whole archive into memory through libzip; the lookup by name repeats that full read on
 * each call.
 */
#include "zip_contents.h"

#include <zip.h>

namespace qorel::testing {

std::vector<zip_entry> read_zip(const std::string& path) {
  std::vector<zip_entry> entries;
  int error = 0;
  // ZIP_CHECKCONS makes libzip compare the archive's headers too, so an inconsistent archive also
  // yields the empty list.
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) return entries;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0) continue;
    zip_entry entry;
    entry.name = stat.name;
    entry.deflated = stat.comp_method == ZIP_CM_DEFLATE;
    // libzip checks the CRC-32 when an entry is read to its end and fails the read otherwise.
    if (zip_file_t* file = zip_fopen_index(archive, index, 0)) {
      char buffer[8192];
      bool failed = false;
      for (;;) {
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0) failed = true;
        // Zero ends the entry and a negative count is an error: 10000 bytes may arrive as 8192,
        // 1808, then 0.
        if (got <= 0) break;
        entry.data.append(buffer, static_cast<std::size_t>(got));
      }
      zip_fclose(file);
      entry.intact = !failed && entry.data.size() == stat.size;
    }
    entries.push_back(std::move(entry));
  }
  // Frees the archive without writing to it; `stat.name` pointed into it, hence the copies in
  // `entries`.
  zip_discard(archive);
  return entries;
}

std::optional<std::string> zip_entry_data(const std::string& path, const std::string& name) {
  // With duplicate names, the first in archive order wins.
  for (zip_entry& entry : read_zip(path))
    if (entry.name == name) return std::move(entry.data);
  return std::nullopt;
}

}  // namespace qorel::testing
