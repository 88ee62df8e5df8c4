/*
 * Opens an EPUB as a zip archive and hands out the bytes of its entries, found by manifest id or
 * by a name relative to the package document. The constructor goes from container.xml to the
 * package document and builds the id map from its manifest; the lookups turn an id or a name into
 * a container path for `read_entry`. That method also serves the two reads made on opening, so it
 * is the one place where the limits apply and the running total `inflated_` grows. A read of only
 * an entry's start tries `quick_start` first and falls back to libzip when that returns nothing.
 * Once `close` has cleared `archive_`, reads throw.
 */
#include "epub/epub_reader.h"

#include <zip.h>

#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "epub/href.h"
#include "epub/zip_starts.h"

namespace qorel {
namespace {

// A limit as the refusal names it: "64 MiB", "1 GiB", else in bytes.
std::string limit_text(std::uint64_t bytes) {
  // GiB is tried before MiB because each multiple of 1 GiB is also one of 1 MiB: 1 << 30 gives "1
  // GiB", not "1024 MiB", while 1.5 GiB falls through to "1536 MiB". Zero divides evenly by both,
  // so it is excluded and comes out in bytes.
  if (bytes > 0 && bytes % (std::uint64_t{1} << 30) == 0)
    return std::to_string(bytes >> 30) + " GiB";
  if (bytes > 0 && bytes % (std::uint64_t{1} << 20) == 0)
    return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " 字节";
}

// Cuts a namespace prefix, so "opf:item" and "item" both give "item". The result is a view into
// `name` and is valid only as long as that string.
std::string_view local_name(const char* name) {
  std::string_view full(name);
  size_t colon = full.find(':');
  return colon == std::string_view::npos ? full : full.substr(colon + 1);
}

// Returns the first match among the direct children, or a null node. pugixml lets a null node be
// searched and read as if it were empty, so calls can be nested without checking each level.
pugi::xml_node child_named(pugi::xml_node parent, std::string_view name) {
  for (pugi::xml_node child : parent.children()) {
    if (child.type() == pugi::node_element && local_name(child.name()) == name) return child;
  }
  return {};
}

// `what` names the document inside the container and `path` the book; both appear in the message,
// while the parser's own description is passed as the error's second argument. `load_buffer`
// parses a copy, so `text` need not outlive the returned document.
pugi::xml_document parse_xml(const std::string& text, const std::string& what,
                             const std::string& path) {
  pugi::xml_document doc;
  pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size());
  if (!result) {
    throw epub_error("EPUB文件无法读取：" + path + "（其中的 " + what + " 不是有效的XML）",
                     result.description());
  }
  return doc;
}

std::string book_identifier(pugi::xml_node package) {
  std::string_view unique_id = package.attribute("unique-identifier").value();
  pugi::xml_node chosen;
  for (pugi::xml_node node : child_named(package, "metadata").children()) {
    if (node.type() != pugi::node_element || local_name(node.name()) != "identifier") continue;
    // The first identifier is kept as a fallback, and the loop goes on until one whose id equals
    // the package's `unique-identifier` replaces it. When that attribute is missing or matches
    // nothing, the first one stands.
    if (!chosen) chosen = node;
    if (!unique_id.empty() && node.attribute("id").value() == unique_id) {
      chosen = node;
      break;
    }
  }
  std::string text = chosen.text().get();
  const char* blanks = " \t\r\n";
  std::size_t start = text.find_first_not_of(blanks);
  // Text of blanks alone counts as no identifier. Past this check a non-blank character exists, so
  // `find_last_not_of` below cannot fail.
  if (start == std::string::npos) return {};
  return text.substr(start, text.find_last_not_of(blanks) - start + 1);
}

// The text of the package's <meta property="dcterms:modified">, trimmed; empty without one.
std::string modified_time(pugi::xml_node package) {
  for (pugi::xml_node node : child_named(package, "metadata").children()) {
    if (node.type() != pugi::node_element || local_name(node.name()) != "meta") continue;
    if (std::string_view(node.attribute("property").value()) != "dcterms:modified") continue;
    std::string text = node.text().get();
    const char* blanks = " \t\r\n";
    const std::size_t start = text.find_first_not_of(blanks);
    // The first dcterms:modified element decides: if it is blank the result is empty, and later
    // ones are not looked at.
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_last_not_of(blanks) - start + 1);
  }
  return {};
}

}  // namespace

epub_reader::epub_reader(const std::string& path, const epub_read_limits& limits)
    : path_(path), limits_(limits) {
  int error = 0;
  archive_ = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!archive_) {
    zip_error_t details;
    zip_error_init_with_code(&details, error);
    std::string why = zip_error_strerror(&details);
    zip_error_fini(&details);
    throw epub_error("EPUB文件无法读取：" + path + "（不是EPUB文件，或文件已损坏）", why);
  }
  // The destructor does not run for an object whose constructor throws, so the handler below has
  // to close the archive itself before passing the error on.
  try {
    std::optional<std::string> container = read_entry("META-INF/container.xml");
    if (!container) {
      throw epub_error("EPUB文件无法读取：" + path + "（缺少 META-INF/container.xml）");
    }
    pugi::xml_document container_doc = parse_xml(*container, "container.xml", path);
    pugi::xml_node rootfile =
        child_named(child_named(child_named(container_doc, "container"), "rootfiles"), "rootfile");
    std::string full_path = rootfile.attribute("full-path").value();
    std::optional<std::string> package;
    // The path is tried as written and then percent-decoded, so an entry whose real name contains
    // a "%" sequence wins over its decoded form. `package_path_` keeps the spelling that was
    // found, since hrefs and file names are resolved against its folder.
    for (const std::string& candidate : {full_path, decode_href_path(full_path)}) {
      if (candidate.empty()) continue;
      package = read_entry(candidate);
      if (package) {
        package_path_ = candidate;
        break;
      }
    }
    if (!package) throw epub_error("EPUB文件无法读取：" + path + "（缺少内容清单）");

    pugi::xml_document package_doc = parse_xml(*package, "package document", path);
    std::string_view folder = parent_folder(package_path_);
    unique_identifier_ = book_identifier(child_named(package_doc, "package"));
    modified_ = modified_time(child_named(package_doc, "package"));
    pugi::xml_node manifest = child_named(child_named(package_doc, "package"), "manifest");
    for (pugi::xml_node item : manifest.children()) {
      if (item.type() != pugi::node_element || local_name(item.name()) != "item") continue;
      std::string id = item.attribute("id").value();
      auto entry = resolve_path(folder, decode_href_path(item.attribute("href").value()));
      // `emplace` leaves an existing key alone, so of two items with the same id the first one
      // counts. Whether the entry exists in the archive is not checked here; `read_entry` finds
      // that out on lookup.
      if (!id.empty() && entry) id_to_entry_.emplace(std::move(id), std::move(*entry));
    }
  } catch (...) {
    close();
    throw;
  }
}

epub_reader::~epub_reader() { close(); }

void epub_reader::close() {
  // `zip_discard` closes without writing anything back. Clearing the pointer makes a second call
  // harmless, which matters because the destructor calls this again after an explicit close.
  starts_.reset();
  if (archive_) zip_discard(archive_);
  archive_ = nullptr;
}

std::optional<std::string> epub_reader::quick_start(std::int64_t index, const std::string& name,
                                                    const zip_stat_t& stat, std::size_t at_most) {
  // libzip fills in only the fields flagged in `valid`, so all five must be flagged before they
  // are used. Encrypted entries and methods other than store and deflate return nothing, which
  // sends `read_entry` on to libzip.
  constexpr zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD |
                                  ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
  if ((stat.valid & needed) != needed || stat.encryption_method != ZIP_EM_NONE ||
      (stat.comp_method != ZIP_CM_DEFLATE && stat.comp_method != ZIP_CM_STORE))
    return std::nullopt;
  // Built on the first request for an entry's start and kept for later ones, so a reader that only
  // reads whole items never pays for it.
  if (!starts_)
    starts_ = std::make_unique<zip_starts>(
        path_, static_cast<std::uint64_t>(zip_get_num_entries(archive_, 0)));
  return starts_->start(static_cast<std::uint64_t>(index), name,
                        {stat.size, stat.comp_size, stat.crc, stat.comp_method == ZIP_CM_DEFLATE},
                        at_most);
}

std::optional<std::string> epub_reader::item_by_id(std::string_view id) {
  auto found = id_to_entry_.find(id);
  if (found == id_to_entry_.end()) return std::nullopt;
  return read_entry(found->second);
}

std::vector<std::string> epub_reader::item_ids() const {
  std::vector<std::string> ids;
  ids.reserve(id_to_entry_.size());
  for (const auto& [id, entry] : id_to_entry_) ids.push_back(id);
  return ids;
}

std::optional<std::string> epub_reader::item_by_name(std::string_view file_name) {
  // The manifest is not consulted: the name is resolved against the package document's folder and
  // looked up directly in the archive.
  auto entry = resolve_path(parent_folder(package_path_), file_name);
  if (!entry) return std::nullopt;
  return read_entry(*entry);
}

std::optional<std::string> epub_reader::item_start_by_name(std::string_view file_name,
                                                           std::size_t bytes) {
  auto entry = resolve_path(parent_folder(package_path_), file_name);
  if (!entry) return std::nullopt;
  return read_entry(*entry, bytes);
}

std::optional<std::string> epub_reader::read_entry(std::string_view name, std::size_t at_most) {
  if (!archive_) throw epub_error("EPUB文件已关闭：" + path_);
  std::string entry_name(name);
  zip_int64_t index = zip_name_locate(archive_, entry_name.c_str(), 0);
  // A missing entry is an ordinary result, not an error; the constructor relies on this to try its
  // second candidate path.
  if (index < 0) return std::nullopt;

  auto damaged = [&](const std::string& why) {
    return epub_error("EPUB文件已损坏：" + path_ + "（其中的 " + entry_name + " 无法解压）",
                      entry_name + ": " + why);
  };
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) < 0 ||
      !(stat.valid & ZIP_STAT_SIZE)) {
    throw damaged(zip_strerror(archive_));
  }
  // Deflate expands at most about 1032 times; a declared size beyond that of the entry's stored
  // bytes is a lie, and must not be allocated before it is read.
  if ((stat.valid & ZIP_STAT_COMP_SIZE) && stat.size > stat.comp_size * 1032 + 1024)
    throw damaged("implausible size");
  // An entry read in full is at most its declared size (a longer one fails below), so checking
  // that size bounds what is inflated before anything is.
  if (stat.size > limits_.entry_bytes)
    throw epub_error("EPUB文件中的 " + entry_name + " 解压后超过 " +
                     limit_text(limits_.entry_bytes) + "，拒绝读取：" + path_);
  // The full declared size is held against what is left for the book, even when only the start is
  // wanted. Reading the same item twice counts twice.
  if (inflated_ + stat.size > limits_.book_bytes)
    throw epub_error("EPUB文件解压后的内容超过 " + limit_text(limits_.book_bytes) + "，拒绝读取：" +
                     path_);

  if (at_most != static_cast<std::size_t>(-1)) {
    if (std::optional<std::string> start = quick_start(index, entry_name, stat, at_most)) {
      inflated_ += start->size();
      return start;
    }
  }

  zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (!file) throw damaged(zip_strerror(archive_));
  // Straight into room for the declared size, which the limits bound: one allocation, no copy.
  const bool whole = stat.size <= at_most;
  // For a partial read the buffer has `at_most` bytes, which is less than the declared size, so
  // the loop below can always expect to fill it.
  std::string data(whole ? static_cast<std::size_t>(stat.size) : at_most, '\0');
  std::size_t have = 0;
  std::string failure;
  while (have < data.size()) {
    // One call may return fewer bytes than asked for, hence the loop and the growing offset
    // `have`.
    const zip_int64_t got = zip_fread(file, data.data() + have, data.size() - have);
    if (got < 0) {
      failure = zip_file_strerror(file);
      break;
    }
    if (got == 0) {
      failure = "entry shorter than declared";
      break;
    }
    have += static_cast<std::size_t>(got);
  }
  // Reading to the end makes libzip check the CRC.
  char probe;
  if (failure.empty() && whole) {
    // This one-byte read past the declared size should return 0. It also runs for an empty entry,
    // for which the loop above does nothing.
    zip_int64_t extra = zip_fread(file, &probe, 1);
    if (extra < 0) failure = zip_file_strerror(file);
    if (extra > 0) failure = "entry longer than declared";
  }
  zip_fclose(file);
  // Failures are collected in `failure` and thrown only here, so that `file` is closed on each
  // path out of the read.
  if (!failure.empty()) throw damaged(failure);
  // Only bytes really delivered are counted: a partial read adds its own length, and a read that
  // failed adds nothing.
  inflated_ += data.size();
  return data;
}

}  // namespace qorel
