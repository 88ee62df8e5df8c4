#pragma once
// A file doorway that fails one chosen step the way a full disk, a read-only folder or a kill
// would, and counts what it was asked to do.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace qorel::testing {

// What a process killed mid-write throws: no `std::exception`, so no handler of the program
// catches it and nothing after the failing step runs.
struct simulated_kill {};

class failing_files : public file_doorway {
 public:
  enum class step { write, append, flush, rename, none };
  enum class effect { full_disk, kill };

  // The `skip`-th call (from 0) of `failing` and every later one fail. A failing write or append
  // first lands `landed` bytes of what it was given (capped at its size).
  failing_files(step failing, std::size_t skip = 0, effect how = effect::full_disk,
                std::size_t landed = 0)
      : failing_(failing), skip_(skip), how_(how), landed_(landed), scope_(*this) {}

  void write(const fs::path& path, std::string_view bytes, bool append) override {
    if (fails(append ? step::append : step::write)) {
      file_doorway::write(path, bytes.substr(0, std::min(landed_, bytes.size())), append);
      fail(path, append ? "追加内容失败" : "写入文件失败");
    }
    file_doorway::write(path, bytes, append);
  }
  // A write in place counts as the file's first write at its start, as an append further on.
  void write_at(const fs::path& path, std::uint64_t offset, std::string_view bytes) override {
    if (fails(offset == 0 ? step::write : step::append)) {
      file_doorway::write_at(path, offset, bytes.substr(0, std::min(landed_, bytes.size())));
      fail(path, offset == 0 ? "写入文件失败" : "追加内容失败");
    }
    file_doorway::write_at(path, offset, bytes);
  }
  void flush(const fs::path& path) override {
    if (fails(step::flush)) fail(path);
    file_doorway::flush(path);
  }
  void rename(const fs::path& from, const fs::path& to) override {
    if (fails(step::rename)) fail(to);
    file_doorway::rename(from, to);
  }

  // Calls of the failing step so far, failed ones included.
  std::size_t calls() const { return calls_; }
  // Stops failing: later calls go through.
  void heal() { failing_ = step::none; }

 private:
  bool fails(step s) { return s == failing_ && calls_++ >= skip_; }
  [[noreturn]] void fail(const fs::path& path, const std::string& what = "写入文件失败") {
    if (how_ == effect::kill) throw simulated_kill{};
    throw file_error(what + "：" + path_string(path) + "（磁盘空间不足）");
  }

  step failing_;
  std::size_t skip_;
  effect how_;
  std::size_t landed_;
  std::size_t calls_ = 0;
  file_doorway_scope scope_;
};

// Names in `folder`, sorted.
inline std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(path_string(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace qorel::testing
