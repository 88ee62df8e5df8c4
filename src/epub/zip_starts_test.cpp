/*
 * Checks the quick reader of entry starts against libzip, on a generated book and on a zip64
 * archive put together byte by byte. The names, facts and contents libzip reports are fed to the
 * reader as its input and serve as the expected result. Other cases falsify one fact at a time or
 * damage the file, and then expect no value rather than wrong bytes.
 */
#include "epub/zip_starts.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "epub/epub_writer.h"
#include "epub_test_support.h"

namespace qorel {
namespace {

using testing::read_bytes;
using testing::scratch_folder;
using testing::write_file;

// An entry as libzip reads it: what `zip_starts` must agree with.
struct libzip_entry {
  std::string name;
  zip_entry_facts facts;
  std::string data;
};

// An archive that cannot be opened gives an empty list, so callers check the count before they
// index into it.
std::vector<libzip_entry> libzip_entries(const std::string& path) {
  std::vector<libzip_entry> entries;
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!archive) return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
    // The facts are filled by position and must follow the field order of zip_entry_facts. The
    // buffer gets the inflated size in advance, because zip_fread writes straight into it.
    libzip_entry entry{stat.name,
                       {stat.size, stat.comp_size, stat.crc, stat.comp_method == ZIP_CM_DEFLATE},
                       std::string(stat.size, '\0')};
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    if (file) {
      zip_fread(file, entry.data.data(), entry.data.size());
      zip_fclose(file);
    }
    entries.push_back(std::move(entry));
  }
  // Closes the archive without writing anything back to it.
  zip_discard(archive);
  return entries;
}

// A book with a page that deflates far (its start is a small part of it), pages shorter than the
// looks at them, a stored image, an empty entry, and a font that deflate cannot shrink, larger
// than what the reader reads of the file at a time.
std::string written_book(const scratch_folder& folder) {
  // At 600 KiB the font exceeds the reader's 256 KiB window, so it takes several refills.
  std::string font(std::size_t{600} << 10, '\0');
  // The fixed seed makes the bytes the same on every run. The top byte of the state is used
  // because the low bits of such a generator repeat after short periods, which deflate could
  // exploit.
  std::uint32_t state = 7;
  for (char& c : font) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  epub_book book = testing::sample_epub(font);
  book.items[4].data.clear();  // a style sheet without rules
  std::string long_page = book.items[7].data;
  // Paragraphs go in 20 bytes before the end, so the page's tail stays last. Each takes at least
  // 15 bytes, making over 30000 in total, enough for the 20000 limit that the first test counts
  // by.
  for (int i = 0; i < 2000; ++i)
    long_page.insert(long_page.size() - 20, "<p>第" + std::to_string(i) + "段</p>\n");
  book.items[7].data = long_page;
  std::string path = folder.file("book.epub");
  write_epub(book, path);
  return path;
}

TEST(ZipStarts, GivesTheFirstBytesOfEveryEntryAsLibzipReadsThem) {
  const scratch_folder folder("zip-starts");
  const std::string path = written_book(folder);
  const std::vector<libzip_entry> entries = libzip_entries(path);
  ASSERT_GT(entries.size(), 10u);
  // One reader serves all entries and lengths, so a read that stops in the middle of a stream is
  // followed by others that reuse the same inflater and window.
  zip_starts starts(path, entries.size());
  std::size_t long_deflated = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const libzip_entry& entry = entries[i];
    if (entry.facts.deflated && entry.data.size() > 20000) ++long_deflated;
    // 400 KiB is more than one window yet less than the font, so it tests a partial read across
    // refills. The entry's own size and one byte more both take the path that checks length and
    // CRC-32.
    for (std::size_t bytes : {std::size_t{0}, std::size_t{1}, std::size_t{300}, std::size_t{1024},
                              std::size_t{400} << 10, entry.data.size(), entry.data.size() + 1}) {
      // A missing result differs from an empty string, so even a request for 0 bytes must succeed.
      EXPECT_EQ(starts.start(i, entry.name, entry.facts, bytes), entry.data.substr(0, bytes))
          << entry.name << " " << bytes;
    }
  }
  EXPECT_EQ(long_deflated, 2u) << "the long page and the font, deflated";
}

TEST(ZipStarts, VouchesForNothingItCannotCheck) {
  const scratch_folder folder("zip-starts");
  const std::string path = written_book(folder);
  const std::vector<libzip_entry> entries = libzip_entries(path);
  std::size_t page = 0;
  while (entries[page].name != "EPUB/chapter_1_2.xhtml") ++page;
  const libzip_entry& entry = entries[page];
  // The cases below rely on a deflated page, above all the one that claims it is stored.
  ASSERT_TRUE(entry.facts.deflated);
  const std::size_t whole = entry.data.size();
  // Works on a copy, so each case gets a single false fact and the true ones stay intact.
  const auto spoilt = [&](auto change) {
    zip_entry_facts facts = entry.facts;
    change(facts);
    return facts;
  };
  {
    zip_starts starts(path, entries.size());
    EXPECT_EQ(starts.start(page, "EPUB/chapter_1_3.xhtml", entry.facts, whole), std::nullopt)
        << "another entry's name";
    // The checksum is compared just for whole entries, hence the request for the full length.
    EXPECT_EQ(starts.start(page, entry.name, spoilt([](auto& f) { f.crc ^= 1; }), whole),
              std::nullopt)
        << "another checksum";
    // The limit grows with the declared size so that this still counts as a whole read. The stream
    // then ends one byte short of the declared length.
    EXPECT_EQ(starts.start(page, entry.name, spoilt([](auto& f) { f.size += 1; }), whole + 1),
              std::nullopt)
        << "shorter than declared";
    // The output buffer has one byte to spare beyond the declared size. The real data fills it,
    // which reveals the excess.
    EXPECT_EQ(starts.start(page, entry.name, spoilt([](auto& f) { f.size -= 1; }), whole),
              std::nullopt)
        << "longer than declared";
    EXPECT_EQ(starts.start(page, entry.name, spoilt([](auto& f) { f.comp_size -= 2; }), whole),
              std::nullopt)
        << "stored bytes that end before the stream";
    // Stored data must have equal sizes before and after compression, and this claim is refused
    // when they differ.
    EXPECT_EQ(starts.start(page, entry.name, spoilt([](auto& f) { f.deflated = false; }), whole),
              std::nullopt)
        << "a deflated entry taken for a stored one";
    EXPECT_EQ(starts.start(entries.size(), entry.name, entry.facts, whole), std::nullopt)
        << "past the directory";
  }
  EXPECT_EQ(zip_starts(path, entries.size() + 1).start(page, entry.name, entry.facts, whole),
            std::nullopt)
      << "a directory of another count than libzip's";

  // The page's stored bytes changed: they no longer inflate to its checksum.
  std::string bytes = read_bytes(path);
  // Takes the first occurrence of the name, which in a local header stands ahead of the entry's
  // data.
  const std::size_t data = bytes.find(entry.name) + entry.name.size();
  // XOR with a nonzero value changes all eight bytes and leaves the file length alone, so the
  // directory can still be read and the failure comes from the page itself.
  for (std::size_t i = data + 4; i < data + 12; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
  write_file(path, bytes);
  EXPECT_EQ(zip_starts(path, entries.size()).start(page, entry.name, entry.facts, whole),
            std::nullopt)
      << "damaged bytes";
  // These 14 bytes are fewer than the 22 of an end record, so the directory search gives up at
  // once.
  write_file(path, "no zip archive");
  EXPECT_EQ(zip_starts(path, entries.size()).start(page, entry.name, entry.facts, whole),
            std::nullopt)
      << "no archive";
}

// Little-endian fields of `width` bytes.
void put(std::string& out, std::uint64_t value, int width) {
  // The lowest byte goes first: 45 in two bytes becomes 2D 00.
  for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An archive of one stored entry in the zip64 form, as tools write archives past 4 GiB: the
// directory record gives the entry's place only in its zip64 field, the end record only points at
// the zip64 end record.
std::string zip64_archive(const std::string& name, const std::string& data, std::uint32_t crc) {
  std::string out;
  put(out, 0x04034b50, 4);
  put(out, 45, 2);
  put(out, 0, 2);  // flags
  put(out, 0, 2);  // stored
  put(out, 0, 4);  // time and date
  put(out, crc, 4);
  put(out, data.size(), 4);
  put(out, data.size(), 4);
  put(out, name.size(), 2);
  put(out, 0, 2);
  out += name + data;
  // Noted before the directory is written, since the zip64 end record has to give this offset.
  const std::size_t directory = out.size();
  put(out, 0x02014b50, 4);
  put(out, 45, 2);
  put(out, 45, 2);
  put(out, 0, 2);
  put(out, 0, 2);
  put(out, 0, 4);
  put(out, crc, 4);
  put(out, data.size(), 4);
  put(out, data.size(), 4);
  put(out, name.size(), 2);
  // Two bytes of id, two of length and eight of offset make 12.
  put(out, 12, 2);  // the zip64 field
  put(out, 0, 2);
  put(out, 0, 2);
  put(out, 0, 2);
  put(out, 0, 4);
  // The sizes above are real values, so the zip64 field holds no sizes and its first eight bytes
  // are the offset.
  put(out, 0xFFFFFFFF, 4);  // the place is in the zip64 field
  out += name;
  put(out, 0x0001, 2);
  put(out, 8, 2);
  put(out, 0, 8);  // the local header's offset
  const std::size_t directory_size = out.size() - directory;
  const std::size_t zip64_end = out.size();
  put(out, 0x06064b50, 4);
  // This size leaves out the signature and the size field itself: 56 - 12 = 44.
  put(out, 44, 8);
  put(out, 45, 2);
  put(out, 45, 2);
  put(out, 0, 4);
  put(out, 0, 4);
  put(out, 1, 8);
  put(out, 1, 8);
  put(out, directory_size, 8);
  put(out, directory, 8);
  // The locator must be exactly 20 bytes and sit directly before the end record, because the
  // reader steps back that far to find it.
  put(out, 0x07064b50, 4);
  put(out, 0, 4);
  put(out, zip64_end, 8);
  put(out, 1, 4);
  put(out, 0x06054b50, 4);
  put(out, 0, 4);
  put(out, 0xFFFF, 2);
  put(out, 0xFFFF, 2);
  put(out, 0xFFFFFFFF, 4);
  put(out, 0xFFFFFFFF, 4);
  // The 18 bytes of comment move the end record away from the file's last 22 bytes, so the reader
  // has to search backwards and match the comment length.
  const std::string comment = "an archive comment";
  put(out, comment.size(), 2);
  out += comment;
  return out;
}

TEST(ZipStarts, ReadsTheDirectoryOfAZip64Archive) {
  const scratch_folder folder("zip-starts");
  const std::string path = folder.file("big.zip");
  const std::string data = "hello, zip64";
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  write_file(path, zip64_archive("a.txt", data, crc));
  zip_starts starts(path, 1);
  const zip_entry_facts facts{data.size(), data.size(), crc, false};
  // Five of the 12 bytes is a partial read without a checksum; a limit of 100 covers the whole
  // entry and has its CRC-32 checked.
  EXPECT_EQ(starts.start(0, "a.txt", facts, 5), "hello");
  EXPECT_EQ(starts.start(0, "a.txt", facts, 100), data);
  // libzip reads it alike.
  const std::vector<libzip_entry> entries = libzip_entries(path);
  // Confirms that the handmade archive is valid for libzip too, and stops before indexing an empty
  // list.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].data, data);
}

}  // namespace
}  // namespace qorel
