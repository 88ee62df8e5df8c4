#include "epub/epub_writer.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "epub/epub_documents.h"
#include "epub/href.h"
#include "epub/xhtml.h"
#include "platform/files.h"

namespace qorel {
namespace {

constexpr std::string_view kMimetype = "application/epub+zip";
constexpr std::string_view kPackagePath = "EPUB/content.opf";
constexpr std::string_view kPackageFolder = "EPUB";
constexpr std::string_view kNcxMediaType = "application/x-dtbncx+xml";

// Measured on a book of 3,000 chapters of 5 KB and the 4 MB font (bench/epub_bench.cpp):
// level 1 writes it in half the time of level 6 (0.46 s against 0.90 s of CPU time) for a
// file 3 % larger; level 9 takes 1.24 s for 0.1 % less. The font is deflated too: at level 1
// it shrinks by 40 % (4.0 to 2.4 MB) for about 0.1 s.
constexpr zip_uint32_t kDeflateLevel = 1;

// Compares whole words separated by spaces, so "nav" is not found in "navigation". In "cover-image
// nav" the first word ends at 11, the search goes on at 12, and the second word matches.
bool has_property(std::string_view properties, std::string_view wanted) {
  size_t start = 0;
  while (start < properties.size()) {
    size_t end = properties.find(' ', start);
    if (end == std::string_view::npos) end = properties.size();
    if (properties.substr(start, end - start) == wanted) return true;
    start = end + 1;
  }
  return false;
}

// Formats that are compressed already gain nothing from deflate; they are stored.
bool store_uncompressed(std::string_view media_type) {
  return media_type == "image/jpeg" || media_type == "image/png" || media_type == "image/gif" ||
         media_type == "image/webp";
}

// Splits the time into whole days and the seconds left over: 86,461 seconds after the epoch give
// day 1 and 61 seconds, so "1970-01-02T00:01:01Z".
std::string utc_now() {
  auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  auto day = std::chrono::floor<std::chrono::days>(now);
  std::chrono::year_month_day date{day};
  std::chrono::hh_mm_ss time{now - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

// libzip's or the book description's trouble: the reader learns that the book was not written,
// the developer's words are kept for the debug mode.
[[noreturn]] void fail(const std::string& path, const std::string& why) {
  throw epub_write_error("无法生成EPUB文件：" + path + "（原书保持不变）", why);
}

// An item as the manifest lists it, without its bytes.
epub_item manifest_entry(std::string_view id, std::string_view file_name,
                         std::string_view media_type, std::string_view properties) {
  epub_item entry;
  entry.id = id;
  entry.file_name = file_name;
  entry.media_type = media_type;
  entry.properties = properties;
  return entry;
}

// The manifest as it will be written: the caller's items (their data by reference) and the
// generated documents.
struct package_plan {
  std::vector<epub_item> entries;  // without data
  // Runs parallel to `entries`, as do the two vectors below: index i means the same item in all
  // four, so they must grow together. The views point into the book's items or into `nav_data` and
  // `ncx_data`.
  std::vector<std::string_view> contents;
  std::vector<std::string> source_paths;  // per entry; empty when the bytes are in memory
  // Size and CRC-32 of the original bytes for an item compressed ahead, otherwise empty.
  // `write_epub` chooses between `add_deflated` and `add` by this.
  std::vector<std::optional<epub_deflated>> deflated;
  // Owned by the plan because `contents` refers to it; a copied plan would still point at the
  // strings of the old one.
  std::string nav_data;
  std::string ncx_data;
  std::string ncx_id;
};

// Fills `plan` in place: its contents refer to its own generated documents.
void plan_package(const epub_book& book, const epub_metadata& metadata, const std::string& path,
                  package_plan& plan) {
  int nav_index = -1;
  int ncx_index = -1;
  for (const epub_item& item : book.items) {
    epub_item entry = manifest_entry(item.id, item.file_name, item.media_type, item.properties);
    if (item.id == book.cover_item_id && !has_property(entry.properties, "cover-image")) {
      entry.properties += entry.properties.empty() ? "cover-image" : " cover-image";
    }
    bool generated = item.data.empty() && item.source_path.empty();
    if (generated && nav_index < 0 && has_property(item.properties, "nav")) {
      nav_index = static_cast<int>(plan.entries.size());
    } else if (generated && ncx_index < 0 && item.media_type == kNcxMediaType) {
      ncx_index = static_cast<int>(plan.entries.size());
    }
    if (!item.source_path.empty()) {
      std::error_code error;
      if (!fs::is_regular_file(to_path(item.source_path), error)) {
        fail(path, "no file " + item.source_path + " for item \"" + item.id + "\"");
      }
    }
    plan.entries.push_back(std::move(entry));
    plan.contents.push_back(item.data);
    plan.source_paths.push_back(item.source_path);
    plan.deflated.push_back(item.deflated);
  }
  if (nav_index < 0) {
    nav_index = static_cast<int>(plan.entries.size());
    plan.entries.push_back(
        manifest_entry("nav", book.nav_file_name, "application/xhtml+xml", "nav"));
    plan.contents.emplace_back();
    plan.source_paths.emplace_back();
    plan.deflated.emplace_back();
  }
  if (ncx_index < 0) {
    ncx_index = static_cast<int>(plan.entries.size());
    plan.entries.push_back(manifest_entry("ncx", book.ncx_file_name, kNcxMediaType, ""));
    plan.contents.emplace_back();
    plan.source_paths.emplace_back();
    plan.deflated.emplace_back();
  }

  std::set<std::string_view> ids;
  std::set<std::string_view> names{"content.opf"};
  for (const epub_item& entry : plan.entries) {
    if (!is_xml_id(entry.id)) fail(path, "invalid item id \"" + entry.id + "\"");
    if (!ids.insert(entry.id).second) fail(path, "duplicate item id \"" + entry.id + "\"");
    auto normal = resolve_path("", entry.file_name);
    if (!normal || *normal != entry.file_name || entry.file_name.find('\\') != std::string::npos) {
      fail(path, "unusable file name \"" + entry.file_name + "\"");
    }
    if (!names.insert(entry.file_name).second) {
      fail(path, "file name \"" + entry.file_name + "\" used twice");
    }
    if (entry.media_type.empty()) fail(path, "item \"" + entry.id + "\" has no media type");
  }
  if (book.spine.empty()) fail(path, "empty reading order");
  for (const std::string& id : book.spine) {
    if (!ids.contains(id)) fail(path, "reading order names unknown item \"" + id + "\"");
  }
  for (const std::string& id : book.non_linear) {
    if (std::find(book.spine.begin(), book.spine.end(), id) == book.spine.end())
      fail(path, "non-linear item \"" + id + "\" is not in the reading order");
  }
  if (std::all_of(book.spine.begin(), book.spine.end(),
                  [&](const std::string& id) { return book.non_linear.contains(id); }))
    fail(path, "no item in the linear reading order");
  for (const epub_landmark& landmark : book.landmarks) {
    if (!names.contains(decode_href_path(landmark.href)))
      fail(path, "landmark \"" + landmark.type + "\" points at no item: " + landmark.href);
  }
  if (!book.cover_item_id.empty() && !ids.contains(book.cover_item_id)) {
    fail(path, "unknown cover item \"" + book.cover_item_id + "\"");
  }
  if (metadata.identifier.empty()) fail(path, "no identifier");
  if (metadata.language.empty()) fail(path, "no language");

  const epub_item& nav = plan.entries[nav_index];
  const epub_item& ncx = plan.entries[ncx_index];
  plan.ncx_id = ncx.id;
  std::string first_page;
  for (const epub_item& entry : plan.entries) {
    if (entry.id == book.spine.front()) first_page = encode_href_path(entry.file_name);
  }
  std::vector<epub_toc_entry> toc = toc_with_targets(book.toc, metadata.title, first_page);
  plan.nav_data = navigation_document(toc, metadata.title, nav.file_name, book.nav_stylesheets,
                                      book.landmarks, metadata.language);
  plan.ncx_data = ncx_document(toc, metadata, ncx.file_name);
  if (plan.contents[nav_index].empty()) plan.contents[nav_index] = plan.nav_data;
  if (plan.contents[ncx_index].empty()) plan.contents[ncx_index] = plan.ncx_data;
}

// A libzip source for bytes deflated beforehand: it declares them compressed, so that libzip
// copies them into the archive as they are, with the size and CRC of the original.
struct deflated_source {
  std::string_view data;
  epub_deflated original;
  // Position of the next read within the compressed bytes.
  size_t offset = 0;
  zip_error_t error;

  // libzip calls this with one command at a time and passes back the `state` given to
  // `zip_source_function`.
  static zip_int64_t callback(void* state, void* out, zip_uint64_t length,
                              zip_source_cmd_t command) {
    auto* self = static_cast<deflated_source*>(state);
    switch (command) {
      case ZIP_SOURCE_OPEN:
        self->offset = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        // Gives out at most what is left: with 5,000 bytes and requests of 4,096, the reads return
        // 4,096, then 904, then 0, which marks the end.
        size_t count =
            std::min<size_t>(static_cast<size_t>(length), self->data.size() - self->offset);
        std::memcpy(out, self->data.data() + self->offset, count);
        self->offset += count;
        return static_cast<zip_int64_t>(count);
      }
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(out);
        zip_stat_init(stat);
        // libzip relies only on the fields flagged here. `size` and `crc` describe the original
        // bytes, `comp_size` the bytes that READ delivers.
        stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
        stat->size = self->original.size;
        stat->comp_size = self->data.size();
        stat->comp_method = ZIP_CM_DEFLATE;
        stat->crc = self->original.crc;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->error, out, length);
      case ZIP_SOURCE_FREE:
        // libzip owns the object once the source exists, and this is where it ends; nothing may
        // touch `self` afterwards.
        zip_error_fini(&self->error);
        delete self;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        // The list ends with -1. It offers no seeking, so the data is read from front to back.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
      default:
        zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }
};

// Raw deflate (no zlib header), as zip entries hold it.
struct deflater {
  // Zeroed so that zlib uses its own allocator, and declared before `ready`, whose initializer
  // already works on it.
  z_stream stream{};
  bool ready =
      deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  deflater() = default;
  ~deflater() {
    if (ready) deflateEnd(&stream);
  }
  // zlib's internal state points back to its stream, so a copy would be unusable and would be
  // freed twice.
  deflater(const deflater&) = delete;
  deflater& operator=(const deflater&) = delete;
};

// The archive itself, as libzip sees it: a source it writes, seeks back in to fill in each
// entry's header, and commits, all into the file being written. There is no archive before: a
// new one is started.
struct file_target_source {
  file_in_progress* file;
  zip_error_t error;
  std::optional<std::string> failure;  // a file system failure, in the program's own words

  static zip_int64_t callback(void* state, void* data, zip_uint64_t length,
                              zip_source_cmd_t command) {
    auto* self = static_cast<file_target_source*>(state);
    switch (command) {
      case ZIP_SOURCE_STAT:
        zip_error_set(&self->error, ZIP_ER_READ, ENOENT);
        return -1;
      case ZIP_SOURCE_OPEN:
      case ZIP_SOURCE_READ:
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_SEEK:
      case ZIP_SOURCE_TELL:
      case ZIP_SOURCE_BEGIN_WRITE:
      case ZIP_SOURCE_COMMIT_WRITE:
      case ZIP_SOURCE_ROLLBACK_WRITE:
      case ZIP_SOURCE_REMOVE:
        return 0;
      case ZIP_SOURCE_WRITE:
        try {
          self->file->write(std::string_view(static_cast<const char*>(data), length));
          return static_cast<zip_int64_t>(length);
        } catch (const std::exception& e) {
          self->failure = e.what();
          zip_error_set(&self->error, ZIP_ER_WRITE, 0);
          return -1;
        }
      case ZIP_SOURCE_SEEK_WRITE: {
        auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &self->error);
        if (!args) return -1;
        const auto size = static_cast<zip_int64_t>(self->file->size());
        const auto here = static_cast<zip_int64_t>(self->file->position());
        const zip_int64_t base = args->whence == SEEK_SET   ? 0
                                 : args->whence == SEEK_CUR ? here
                                                            : size;
        const zip_int64_t target = base + args->offset;
        if (target < 0 || target > size) {
          zip_error_set(&self->error, ZIP_ER_INVAL, 0);
          return -1;
        }
        self->file->seek(static_cast<std::uint64_t>(target));
        return 0;
      }
      case ZIP_SOURCE_TELL_WRITE:
        return static_cast<zip_int64_t>(self->file->position());
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->error, data, length);
      case ZIP_SOURCE_FREE:
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS,
            ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
            ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
      default:
        zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }
};

// An archive being written straight into a temporary file beside `target`, which takes the
// target's place only when `close` succeeds: the archive is never held in memory, and the old
// book stays whole until the new one is on disk.
class zip_output {
 public:
  explicit zip_output(const std::string& target) : target_(target), file_(to_path(target)) {
    zip_error_init(&target_source_.error);
    target_source_.file = &file_;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_function_create(&file_target_source::callback, &target_source_, &error);
    if (source) {
      archive_ = zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
      if (!archive_) zip_source_free(source);
    }
    if (!archive_) {
      std::string why = zip_error_strerror(&error);
      zip_error_fini(&error);
      fail(target_, why);
    }
    zip_error_fini(&error);
  }
  ~zip_output() {
    if (archive_) zip_discard(archive_);
    zip_error_fini(&target_source_.error);
  }
  zip_output(const zip_output&) = delete;
  zip_output& operator=(const zip_output&) = delete;

  // `data` must stay alive until `close`: libzip reads it only then. With `source_path` set,
  // the file of that name is read instead, also at `close`.
  void add(const std::string& name, std::string_view data, const std::string& source_path,
           zip_int32_t method, zip_uint32_t level) {
    // The 0 after the data size tells libzip not to free the bytes; for a file, 0 and -1 mean from
    // the start to the end.
    zip_source_t* source = source_path.empty()
                               ? zip_source_buffer(archive_, data.data(), data.size(), 0)
                               : zip_source_file(archive_, source_path.c_str(), 0, -1);
    add_source(name, source, method, level);
  }

  // `data` was deflated beforehand; libzip copies it without touching it.
  void add_deflated(const std::string& name, std::string_view data, epub_deflated original) {
    // On the heap because libzip uses it at the close, long after this call has returned.
    auto* state = new deflated_source{data, original, 0, {}};
    zip_error_init(&state->error);
    zip_source_t* source = zip_source_function(archive_, &deflated_source::callback, state);
    // Without a source libzip never took the state over, so it is freed here; `add_source` then
    // reports the null source.
    if (!source) {
      zip_error_fini(&state->error);
      delete state;
    }
    // The default method is deflate, the same that STAT reports, so libzip sees no need to
    // recompress.
    add_source(name, source, ZIP_CM_DEFAULT, 0);
  }

  // Completes the archive and puts it in place of the target.
  void close() {
    if (zip_close(archive_) < 0) {
      const std::string why = target_source_.failure.value_or(zip_strerror(archive_));
      if (target_source_.failure) throw epub_write_error(why);
      fail(target_, why);
    }
    archive_ = nullptr;
    file_.commit();
  }

 private:
  void add_source(const std::string& name, zip_source_t* source, zip_int32_t method,
                  zip_uint32_t level) {
    if (!source) fail(target_, zip_strerror(archive_));
    // On success the archive owns the source; on failure it is still ours to free. Entries keep
    // the order of these calls.
    zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      fail(target_, zip_strerror(archive_));
    }
    if (zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), method, level) < 0) {
      fail(target_, zip_strerror(archive_));
    }
  }

  std::string target_;
  file_in_progress file_;
  file_target_source target_source_{};
  zip_t* archive_ = nullptr;
};

// The archive's entries in their order: the mimetype first and stored, the container, the
// package document, then every item.
void write_archive(const package_plan& plan, const std::string& container,
                   const std::string& package, const std::string& path) {
  zip_output zip(path);
  zip.add("mimetype", kMimetype, {}, ZIP_CM_STORE, 0);
  zip.add("META-INF/container.xml", container, {}, ZIP_CM_DEFLATE, kDeflateLevel);
  zip.add(std::string(kPackagePath), package, {}, ZIP_CM_DEFLATE, kDeflateLevel);
  for (size_t i = 0; i < plan.entries.size(); ++i) {
    const epub_item& entry = plan.entries[i];
    std::string name = std::string(kPackageFolder) + "/" + entry.file_name;
    if (plan.deflated[i]) {
      zip.add_deflated(name, plan.contents[i], *plan.deflated[i]);
      continue;
    }
    bool store = store_uncompressed(entry.media_type);
    zip.add(name, plan.contents[i], plan.source_paths[i], store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
            store ? 0 : kDeflateLevel);
  }
  zip.close();
}

}  // namespace

void deflate_item(epub_item& item) {
  // The limit of 1 GiB keeps the lengths within zlib's 32-bit counters; a larger item is left for
  // the writer to compress.
  if (item.deflated || item.data.empty() || !item.source_path.empty() ||
      store_uncompressed(item.media_type) || item.data.size() > (1u << 30)) {
    return;
  }
  // One compressor per thread, reset for each item: setting one up costs more than
  // compressing a chapter page.
  thread_local deflater compressor;
  // The reset keeps the allocated memory and clears the counters, also after an item that failed.
  // If the setup failed, later calls on this thread throw as well.
  if (!compressor.ready || deflateReset(&compressor.stream) != Z_OK) {
    throw epub_write_error("cannot compress item \"" + item.id + "\"");
  }
  z_stream& stream = compressor.stream;
  // With room for the worst case, a single call with `Z_FINISH` must reach the end of the stream;
  // any other result is an error.
  std::string out(deflateBound(&stream, static_cast<uLong>(item.data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(item.data.data());
  stream.avail_in = static_cast<uInt>(item.data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int result = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  if (result != Z_STREAM_END) throw epub_write_error("cannot compress item \"" + item.id + "\"");
  // The buffer was sized for the worst case; without this each item would keep that memory.
  out.shrink_to_fit();

  // Taken while `item.data` still holds the original bytes, which the archive entry has to
  // describe.
  epub_deflated original;
  original.size = item.data.size();
  original.crc = static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0),
                                                  reinterpret_cast<const Bytef*>(item.data.data()),
                                                  static_cast<uInt>(item.data.size())));
  // The item changes only here, after the last step that can fail with a compression error.
  item.data = std::move(out);
  item.deflated = original;
}

void write_epub(const epub_book& book, const std::string& path) {
  epub_metadata metadata = book.metadata;
  if (metadata.modified.empty()) metadata.modified = utc_now();
  package_plan plan;
  plan_package(book, metadata, path, plan);
  std::string container = container_document(kPackagePath);
  std::vector<const epub_item*> manifest;
  for (const epub_item& entry : plan.entries) manifest.push_back(&entry);
  std::string package = package_document(metadata, manifest, {book.spine, book.non_linear},
                                         plan.ncx_id, book.cover_item_id, book.landmarks);

  // The shared safe replace: the old book stays whole until the new one is on disk.
  try {
    write_archive(plan, container, package, path);
  } catch (const file_error& e) {
    throw epub_write_error(e.what());  // names the file and the system's reason in Chinese
  }
}

}  // namespace qorel
