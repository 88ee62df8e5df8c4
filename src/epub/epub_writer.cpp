#include "epub/epub_writer.h"

#include <zip.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string_view>

#include "epub/epub_documents.h"
#include "epub/href.h"
#include "epub/xhtml.h"

namespace qorel {
namespace {

constexpr std::string_view kMimetype = "application/epub+zip";
constexpr std::string_view kPackagePath = "EPUB/content.opf";
constexpr std::string_view kPackageFolder = "EPUB";
constexpr std::string_view kNcxMediaType = "application/x-dtbncx+xml";

// Chosen by measurement (bench/epub_bench.cpp): see `compression_of`.
constexpr zip_uint32_t kDeflateLevel = 6;

namespace fs = std::filesystem;

fs::path utf8_path(std::string_view path) {
  return fs::path(std::u8string(path.begin(), path.end()));
}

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

[[noreturn]] void fail(const std::string& path, const std::string& why) {
  throw epub_write_error("cannot write EPUB book " + path + ": " + why);
}

// The manifest as it will be written: the caller's items (their data by reference) and the
// generated documents.
struct package_plan {
  std::vector<epub_item> entries;  // without data
  std::vector<std::string_view> contents;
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
    epub_item entry{item.id, item.file_name, item.media_type, {}, item.properties};
    if (item.id == book.cover_item_id && !has_property(entry.properties, "cover-image")) {
      entry.properties += entry.properties.empty() ? "cover-image" : " cover-image";
    }
    if (item.data.empty() && nav_index < 0 && has_property(item.properties, "nav")) {
      nav_index = static_cast<int>(plan.entries.size());
    } else if (item.data.empty() && ncx_index < 0 && item.media_type == kNcxMediaType) {
      ncx_index = static_cast<int>(plan.entries.size());
    }
    plan.entries.push_back(std::move(entry));
    plan.contents.push_back(item.data);
  }
  if (nav_index < 0) {
    nav_index = static_cast<int>(plan.entries.size());
    plan.entries.push_back({"nav", book.nav_file_name, "application/xhtml+xml", {}, "nav"});
    plan.contents.emplace_back();
  }
  if (ncx_index < 0) {
    ncx_index = static_cast<int>(plan.entries.size());
    plan.entries.push_back({"ncx", book.ncx_file_name, std::string(kNcxMediaType), {}, {}});
    plan.contents.emplace_back();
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
  plan.nav_data = navigation_document(toc, metadata.title, nav.file_name);
  plan.ncx_data = ncx_document(toc, metadata, ncx.file_name);
  if (plan.contents[nav_index].empty()) plan.contents[nav_index] = plan.nav_data;
  if (plan.contents[ncx_index].empty()) plan.contents[ncx_index] = plan.ncx_data;
}

// An archive being written; discarded (nothing written) unless `close` succeeds.
class zip_output {
 public:
  zip_output(const std::string& path, const std::string& target) : target_(target) {
    int error = 0;
    archive_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!archive_) {
      zip_error_t details;
      zip_error_init_with_code(&details, error);
      std::string why = zip_error_strerror(&details);
      zip_error_fini(&details);
      fail(target_, why);
    }
  }
  ~zip_output() {
    if (archive_) zip_discard(archive_);
  }
  zip_output(const zip_output&) = delete;
  zip_output& operator=(const zip_output&) = delete;

  // `data` must stay alive until `close`: libzip reads it only then.
  void add(const std::string& name, std::string_view data, zip_int32_t method, zip_uint32_t level) {
    zip_source_t* source = zip_source_buffer(archive_, data.data(), data.size(), 0);
    if (!source) fail(target_, zip_strerror(archive_));
    zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      fail(target_, zip_strerror(archive_));
    }
    if (zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), method, level) < 0) {
      fail(target_, zip_strerror(archive_));
    }
  }

  void close() {
    if (zip_close(archive_) < 0) fail(target_, zip_strerror(archive_));
    archive_ = nullptr;
  }

 private:
  zip_t* archive_ = nullptr;
  std::string target_;
};

std::string temporary_name(const std::string& path) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".%016llx.part", static_cast<unsigned long long>(random()));
  return path + suffix;
}

}  // namespace

void write_epub(const epub_book& book, const std::string& path) {
  epub_metadata metadata = book.metadata;
  if (metadata.modified.empty()) metadata.modified = utc_now();
  package_plan plan;
  plan_package(book, metadata, path, plan);
  std::string container = container_document(kPackagePath);
  std::vector<const epub_item*> manifest;
  for (const epub_item& entry : plan.entries) manifest.push_back(&entry);
  std::string package =
      package_document(metadata, manifest, book.spine, plan.ncx_id, book.cover_item_id);

  std::string temporary = temporary_name(path);
  try {
    zip_output zip(temporary, path);
    zip.add("mimetype", kMimetype, ZIP_CM_STORE, 0);
    zip.add("META-INF/container.xml", container, ZIP_CM_DEFLATE, kDeflateLevel);
    zip.add(std::string(kPackagePath), package, ZIP_CM_DEFLATE, kDeflateLevel);
    for (size_t i = 0; i < plan.entries.size(); ++i) {
      const epub_item& entry = plan.entries[i];
      bool store = store_uncompressed(entry.media_type);
      zip.add(std::string(kPackageFolder) + "/" + entry.file_name, plan.contents[i],
              store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, store ? 0 : kDeflateLevel);
    }
    zip.close();
    std::error_code error;
    fs::rename(utf8_path(temporary), utf8_path(path), error);
    if (error) fail(path, error.message());
  } catch (...) {
    std::error_code ignored;
    fs::remove(utf8_path(temporary), ignored);
    throw;
  }
}

}  // namespace qorel
