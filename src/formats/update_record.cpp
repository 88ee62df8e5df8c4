#include "formats/update_record.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <string_view>
#include <vector>

#include "encoding/lines.h"
#include "encoding/percent.h"
#include "formats/record_copies.h"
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

// Replaces from left to right without looking at inserted text again, so "a.txt.txt" gives
// "a.upd.upd". `from` must not be empty: an empty match would never move `start` forward.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  std::size_t start = 0;
  for (auto found = text.find(from); found != std::string_view::npos;
       found = text.find(from, start)) {
    result.append(text.substr(start, found - start));
    result.append(to);
    start = found + from.size();
  }
  result.append(text.substr(start));
  return result;
}

// The bytes of a book path that its record line holds as they are: printable ASCII but "%".
bool stays_in_path_line(unsigned char byte) { return byte > 0x20 && byte < 0x7F && byte != '%'; }

// The book's path as the record's last line holds it: absolute, and every other byte as "%XX",
// so that the line survives any text encoding and the trimming of blanks.
std::string path_line(const fs::path& book_path) {
  return percent_encode(recorded_book_path(book_path), stays_in_path_line);
}

// Nothing for a line that is no path written by `path_line` (a line the reader added, say).
std::optional<fs::path> read_path_line(std::string_view line) {
  const std::string bytes = percent_decode(line);
  if (bytes.empty() || percent_encode(bytes, stays_in_path_line) != line) return std::nullopt;
  fs::path path = to_path(bytes);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

// `name` with its extension ".txt" in lower case, as the download wrote it: a reader's tool that
// wrote "书名.TXT" leaves the book with its record.
std::string with_book_extension(std::string_view name) {
  std::string book(name);
  if (has_extension(book, ".txt")) book.replace(book.size() - 4, 4, ".txt");
  return book;
}

// The options line: "options:" and the options as "name=value" pairs joined by "&", each name
// and value percent-encoded but for letters, digits and "-._".
constexpr std::string_view options_prefix = "options:";

bool stays_in_options_line(unsigned char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= 'a' && byte <= 'z') || byte == '-' || byte == '.' || byte == '_';
}

}  // namespace

std::string options_line(const recorded_options& options) {
  std::string line(options_prefix);
  for (const auto& [name, value] : options) {
    if (line.size() > options_prefix.size()) line += '&';
    line += percent_encode(name, stays_in_options_line) + "=" +
            percent_encode(value, stays_in_options_line);
  }
  return line;
}

recorded_options read_options_line(std::string_view line, const fs::path& record_path) {
  recorded_options options;
  if (!line.starts_with(options_prefix)) return options;
  line.remove_prefix(options_prefix.size());
  while (!line.empty()) {
    const std::string_view pair = line.substr(0, line.find('&'));
    const std::size_t equals = pair.find('=');
    if (equals == 0 || equals == std::string_view::npos)
      throw record_error("更新信息文件中的选项无法读取：" + path_string(record_path));
    options[percent_decode(pair.substr(0, equals))] = percent_decode(pair.substr(equals + 1));
    line.remove_prefix(std::min(line.size(), pair.size() + 1));
  }
  return options;
}

fs::path record_path_for(const fs::path& data_folder, std::string_view book_file_name) {
  return data_folder / to_path(replace_all(with_book_extension(book_file_name), ".txt", ".upd"));
}

std::string novel_name_for(std::string_view book_file_name) {
  return replace_all(with_book_extension(book_file_name), ".txt", "");
}

fs::path download_record_path(const fs::path& data_folder, const std::string& title,
                              const fs::path& book_path) {
  const std::string file_name = with_book_extension(path_string(book_path.filename()));
  // A name without ".txt" can never be updated; it keeps the title's record.
  const fs::path first_record =
      file_name == fit_file_name(title, ".txt") || file_name.find(".txt") == std::string::npos
          ? data_folder / to_path(fit_file_name(title, ".upd"))
          : record_path_for(data_folder, file_name);
  return own_record_path(first_record, book_path);
}

fs::path pending_record_path(const fs::path& record_path) {
  // Derived names leave room for the suffix; a record under a longer name (one the reader chose,
  // or one of an earlier version) gets a pending record with a shortened name.
  constexpr std::string_view suffix = ".pending";
  const std::string name = path_string(record_path.filename());
  return record_path.parent_path() / to_path(name.size() + suffix.size() <= max_file_name_bytes
                                                 ? name + std::string(suffix)
                                                 : fit_file_name(name, suffix));
}

std::string file_sha256(const fs::path& path, std::optional<std::uintmax_t> limit) {
  std::ifstream in(system_path(path), std::ios::binary);
  if (!in) throw file_error("无法读取文件 " + path_string(path));
  sha256_hasher digest;
  std::array<char, 4096> piece;
  std::uintmax_t left = limit.value_or(UINTMAX_MAX);
  // The final read usually comes up short and sets the stream's fail state, but its bytes are
  // still counted and hashed before the loop ends. With a limit of 5000 the reads ask for 4096 and
  // then 904 bytes; a file shorter than the limit is hashed whole, without an error.
  while (in && left > 0) {
    in.read(piece.data(),
            static_cast<std::streamsize>(std::min<std::uintmax_t>(piece.size(), left)));
    const auto got = in.gcount();
    if (got <= 0) break;
    digest.update(std::string_view(piece.data(), static_cast<std::size_t>(got)));
    left -= static_cast<std::uintmax_t>(got);
  }
  // Reaching the end sets only the eof and fail bits; the bad bit means a real read error, whose
  // partial digest must not be returned.
  if (in.bad()) throw file_error("读取文件失败 " + path_string(path));
  return digest.finish_hex();
}

void write_update_record(const fs::path& record_path, const std::string& url,
                         const std::optional<std::string>& last_chapter_id,
                         const std::string& encoding, const fs::path& book_path,
                         const recorded_options& options) {
  // The digest first: the time recorded is that of writing the record, after the book.
  write_update_record_with_digest(record_path, url, last_chapter_id, encoding,
                                  file_sha256(book_path), book_path, options);
}

void write_update_record_with_digest(const fs::path& record_path, const std::string& url,
                                     const std::optional<std::string>& last_chapter_id,
                                     const std::string& encoding, const std::string& digest,
                                     const fs::path& book_path, const recorded_options& options) {
  update_record record;
  record.last_update_time = local_timestamp();
  record.url = url;
  record.last_chapter_id = last_chapter_id.value_or("None");
  record.encoding = encoding;
  record.save_sha256 = digest;
  record.options = options;
  write_record_for_book(record_path, record, book_path);
}

void write_record_for_book(const fs::path& record_path, const update_record& record,
                           const fs::path& book_path) {
  std::string text = record.last_update_time + "\n" + record.url + "\n" + record.last_chapter_id +
                     "\n" + record.encoding + "\n" + record.save_sha256.value_or("") + "\n" +
                     path_line(book_path);
  if (!record.options.empty()) {
    text += '\n';
    text += options_line(record.options);
  }
  write_text(record_path, text);
}

update_record read_update_record(const fs::path& record_path) {
  std::string bytes;
  try {
    bytes = read_small_file(record_path);
  } catch (const file_error& failure) {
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
  if (lines.size() >= 5)
    record.save_sha256 = std::string(trim(lines[4]));
  else
    record.older = true;
  if (lines.size() >= 6) record.book_path = read_path_line(trim(lines[5]));
  if (lines.size() >= 7) record.options = read_options_line(trim(lines[6]), record_path);
  record.damaged = record.last_chapter_id == "None";
  return record;
}

recorded_options options_of_record(const fs::path& record_path) {
  try {
    return read_update_record(record_path).options;
  } catch (const record_error&) {
    return {};
  }
}

}  // namespace qorel
