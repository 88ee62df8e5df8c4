/*
 * Writes and reads the small text record kept for a downloaded book: time, address, last chapter
 * id, encoding and the book's SHA-256, one per line in that fixed order. Writing hashes the
 * finished book file first, so the book must be complete on disk before the record is made.
 * Reading splits the text by position and trims each field, which also removes the CR of CR LF
 * files.
 */
#include "modes/update_record.h"

#include <array>
#include <fstream>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/digest.h"

namespace qorel {
namespace {

std::string_view trim(std::string_view field) {
  constexpr std::string_view blanks = " \t\r\n";
  const auto first = field.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const auto last = field.find_last_not_of(blanks);
  return field.substr(first, last - first + 1);
}

// Lines end with LF or CR LF; a line break after the last line opens no further line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    // Empty lines inside the text are kept, because fields are found by line number: "a\n\nb\n"
    // gives "a", "" and "b".
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::string file_sha256(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw file_error("无法读取文件 " + path_string(path));

  sha256_hasher hasher;
  std::array<char, 4096> piece;
  while (in) {
    in.read(piece.data(), piece.size());
    const auto got = in.gcount();
    // The last read usually comes up short and sets the stream's fail state, yet its bytes still
    // count: a 5000-byte file is hashed as 4096 and then 904 bytes.
    if (got <= 0) break;
    hasher.update(std::string_view(piece.data(), static_cast<std::size_t>(got)));
  }
  if (in.bad()) throw file_error("读取文件失败 " + path_string(path));

  return hasher.finish_hex();
}

void write_update_record(const fs::path& record_path, const std::string& url,
                         const std::optional<std::string>& last_chapter_id,
                         const std::string& encoding, const fs::path& book_path) {
  // The digest first: the time recorded is that of writing the record, after the book.
  const std::string digest = file_sha256(book_path);
  const std::string text = local_timestamp() + "\n" + url + "\n" +
                           last_chapter_id.value_or("None") + "\n" + encoding + "\n" + digest;
  write_text(record_path, text);
}

update_record read_update_record(const fs::path& record_path) {
  std::string bytes;
  try {
    bytes = read_file(record_path);
  } catch (const file_error& failure) {
    // An unreadable record and one with too few lines thus reach the caller as the same exception
    // type.
    throw record_error(failure.what());
  }
  const auto lines = split_lines(bytes);
  if (lines.size() < 4)
    throw record_error("更新信息文件不完整（少于四行）：" + path_string(record_path));

  update_record record;
  record.last_update_time = trim(lines[0]);
  record.url = trim(lines[1]);
  record.last_chapter_id = trim(lines[2]);
  record.encoding = trim(lines[3]);
  // Four lines are still accepted: such a record has no digest and is marked `older`.
  if (lines.size() >= 5)
    record.save_sha256 = std::string(trim(lines[4]));
  else
    record.older = true;
  // "None" is what `write_update_record` stores when there is no last chapter id.
  record.damaged = record.last_chapter_id == "None";
  return record;
}

}  // namespace qorel
