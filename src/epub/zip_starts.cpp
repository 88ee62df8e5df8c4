#include "epub/zip_starts.h"

#include <zlib.h>

#include <algorithm>

#include "platform/files.h"

namespace qorel {
namespace {

// Enough of the file at a time for the directory records or the pages of a stretch of the book:
// the pages lie one after another in directory order, so one read serves many of them.
constexpr std::size_t kWindowBytes = std::size_t{256} << 10;

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kDirectoryRecord = 0x02014b50;
constexpr std::uint32_t kDirectoryEnd = 0x06054b50;
constexpr std::uint32_t kZip64DirectoryEnd = 0x06064b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::size_t kLocalHeaderBytes = 30;
constexpr std::size_t kDirectoryRecordBytes = 46;
constexpr std::size_t kDirectoryEndBytes = 22;
constexpr std::size_t kZip64LocatorBytes = 20;
constexpr std::size_t kZip64DirectoryEndBytes = 56;
constexpr std::uint16_t kZip64Extra = 0x0001;

// Little-endian fields, as zip archives store them.
std::uint64_t field(std::string_view bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

// The offset of the local header that a directory record names, also when it is given only in
// the record's zip64 extra field; nothing when the record does not say.
std::optional<std::uint64_t> local_header_offset(std::string_view record, std::size_t extra_at,
                                                 std::size_t extra_length) {
  const std::uint64_t offset = field(record, 42, 4);
  if (offset != 0xFFFFFFFF) return offset;
  // In the zip64 field, the sizes come first, each only when its record field is saturated.
  std::size_t skip = 0;
  if (field(record, 24, 4) == 0xFFFFFFFF) skip += 8;
  if (field(record, 20, 4) == 0xFFFFFFFF) skip += 8;
  std::string_view extra = record.substr(extra_at, extra_length);
  while (extra.size() >= 4) {
    const std::uint64_t id = field(extra, 0, 2);
    const std::size_t length = field(extra, 2, 2);
    if (length > extra.size() - 4) return std::nullopt;
    if (id == kZip64Extra) {
      if (length < skip + 8) return std::nullopt;
      return field(extra, 4 + skip, 8);
    }
    extra.remove_prefix(4 + length);
  }
  return std::nullopt;
}

}  // namespace

// Raw deflate (no zlib header), as zip entries hold it; reset for each entry, since setting one
// up costs about as much as inflating a page.
struct zip_starts::inflater {
  z_stream stream{};
  bool ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK;
  inflater() = default;
  ~inflater() {
    if (ready) inflateEnd(&stream);
  }
  inflater(const inflater&) = delete;
  inflater& operator=(const inflater&) = delete;
};

zip_starts::zip_starts(const std::string& path, std::uint64_t entries)
    : file_(system_path(to_path(path)), std::ios::binary), inflater_(std::make_unique<inflater>()) {
  if (!file_ || !inflater_->ready) return;
  file_.seekg(0, std::ios::end);
  const std::streamoff size = file_.tellg();
  if (size < 0) return;
  file_size_ = static_cast<std::uint64_t>(size);
  if (!read_directory(entries)) local_headers_.clear();
}

zip_starts::~zip_starts() = default;

std::string_view zip_starts::bytes_at(std::uint64_t offset, std::size_t length) {
  if (offset >= file_size_) return {};
  length = static_cast<std::size_t>(std::min<std::uint64_t>(length, file_size_ - offset));
  if (offset < window_start_ || offset + length > window_start_ + window_.size()) {
    window_.resize(std::max(kWindowBytes, length));
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(offset));
    file_.read(window_.data(), static_cast<std::streamsize>(window_.size()));
    window_.resize(static_cast<std::size_t>(std::max<std::streamsize>(file_.gcount(), 0)));
    window_start_ = offset;
    if (window_.size() < length) return {};
  }
  return std::string_view(window_).substr(static_cast<std::size_t>(offset - window_start_), length);
}

bool zip_starts::read_directory(std::uint64_t entries) {
  // The end record: the last signature whose comment runs exactly to the end of the file.
  const std::size_t tail_length =
      static_cast<std::size_t>(std::min<std::uint64_t>(file_size_, kDirectoryEndBytes + 0xFFFF));
  const std::uint64_t tail_start = file_size_ - tail_length;
  const std::string tail(bytes_at(tail_start, tail_length));
  if (tail.size() < kDirectoryEndBytes) return false;
  std::optional<std::size_t> end;
  for (std::size_t at = tail.size() - kDirectoryEndBytes + 1; at-- > 0;) {
    if (field(tail, at, 4) == kDirectoryEnd &&
        at + kDirectoryEndBytes + field(tail, at + 20, 2) == tail.size()) {
      end = at;
      break;
    }
  }
  if (!end) return false;
  std::uint64_t count = field(tail, *end + 10, 2);
  std::uint64_t directory = field(tail, *end + 16, 4);
  if (count == 0xFFFF || directory == 0xFFFFFFFF) {
    const std::uint64_t end_offset = tail_start + *end;
    if (end_offset < kZip64LocatorBytes) return false;
    const std::string locator(bytes_at(end_offset - kZip64LocatorBytes, kZip64LocatorBytes));
    if (locator.size() < kZip64LocatorBytes || field(locator, 0, 4) != kZip64Locator) return false;
    const std::string zip64_end(bytes_at(field(locator, 8, 8), kZip64DirectoryEndBytes));
    if (zip64_end.size() < kZip64DirectoryEndBytes || field(zip64_end, 0, 4) != kZip64DirectoryEnd)
      return false;
    count = field(zip64_end, 32, 8);
    directory = field(zip64_end, 48, 8);
  }
  if (count != entries) return false;

  local_headers_.reserve(static_cast<std::size_t>(count));
  std::uint64_t at = directory;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::string_view fixed = bytes_at(at, kDirectoryRecordBytes);
    if (fixed.size() < kDirectoryRecordBytes || field(fixed, 0, 4) != kDirectoryRecord)
      return false;
    const std::size_t name_length = field(fixed, 28, 2);
    const std::size_t extra_length = field(fixed, 30, 2);
    const std::size_t record_length =
        kDirectoryRecordBytes + name_length + extra_length + field(fixed, 32, 2);
    const std::string_view record = bytes_at(at, record_length);
    if (record.size() < record_length) return false;
    const std::optional<std::uint64_t> offset =
        local_header_offset(record, kDirectoryRecordBytes + name_length, extra_length);
    if (!offset) return false;
    local_headers_.push_back(*offset);
    at += record_length;
  }
  return true;
}

std::optional<std::string> zip_starts::start(std::uint64_t index, std::string_view name,
                                             const zip_entry_facts& facts, std::size_t at_most) {
  if (index >= local_headers_.size()) return std::nullopt;
  const std::uint64_t header = local_headers_[static_cast<std::size_t>(index)];
  const std::string_view fixed = bytes_at(header, kLocalHeaderBytes);
  // An encrypted entry (flag bit 0) is no business of this reader.
  if (fixed.size() < kLocalHeaderBytes || field(fixed, 0, 4) != kLocalHeader ||
      (field(fixed, 6, 2) & 1) != 0)
    return std::nullopt;
  const std::size_t name_length = field(fixed, 26, 2);
  const std::uint64_t data = header + kLocalHeaderBytes + name_length + field(fixed, 28, 2);
  if (bytes_at(header + kLocalHeaderBytes, name_length) != name) return std::nullopt;

  const bool whole = facts.size <= at_most;
  const std::size_t wanted = whole ? static_cast<std::size_t>(facts.size) : at_most;
  // A whole entry gets room for one byte more, which only an entry longer than declared fills.
  std::string out(wanted + (whole ? 1 : 0), '\0');
  if (!facts.deflated) {
    if (facts.comp_size != facts.size) return std::nullopt;
    const std::string_view stored = bytes_at(data, wanted);
    if (stored.size() < wanted) return std::nullopt;
    out.assign(stored);
  } else {
    z_stream& stream = inflater_->stream;
    if (inflateReset(&stream) != Z_OK) return std::nullopt;
    stream.avail_in = 0;  // nothing of the entry before
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    std::uint64_t read = 0;
    int result = Z_OK;
    while (result != Z_STREAM_END && (whole || stream.avail_out > 0)) {
      if (stream.avail_in == 0) {
        const std::string_view piece =
            bytes_at(data + read, static_cast<std::size_t>(std::min<std::uint64_t>(
                                      facts.comp_size - read, kWindowBytes)));
        if (piece.empty()) return std::nullopt;  // the stored bytes end before the stream
        read += piece.size();
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        stream.avail_in = static_cast<uInt>(piece.size());
      }
      result = inflate(&stream, Z_NO_FLUSH);
      if (result != Z_OK && result != Z_STREAM_END) return std::nullopt;
      if (whole && stream.avail_out == 0) return std::nullopt;  // longer than declared
    }
    if (stream.total_out != wanted) return std::nullopt;
    out.resize(wanted);
  }
  if (whole && crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(out.data()),
                     static_cast<uInt>(out.size())) != facts.crc)
    return std::nullopt;
  return out;
}

}  // namespace qorel
