#include "formats/update_record.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <string_view>
#include <vector>

#include "encoding/lines.h"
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

}  // namespace

fs::path record_path_for(const fs::path& data_folder, std::string_view book_file_name) {
  return data_folder / to_path(replace_all(book_file_name, ".txt", ".upd"));
}

std::string novel_name_for(std::string_view book_file_name) {
  return replace_all(book_file_name, ".txt", "");
}

fs::path download_record_path(const fs::path& data_folder, const std::string& title,
                              const fs::path& book_path) {
  const std::string file_name = path_string(book_path.filename());
  // A name without ".txt" can never be updated; it keeps the title's record.
  if (file_name == fit_file_name(title, ".txt") || file_name.find(".txt") == std::string::npos)
    return data_folder / to_path(fit_file_name(title, ".upd"));
  return record_path_for(data_folder, file_name);
}

std::string file_sha256(const fs::path& path, std::optional<std::uintmax_t> limit) {
  std::ifstream in(system_path(path), std::ios::binary);
  if (!in) throw file_error("无法读取文件 " + path_string(path));
  sha256_hasher digest;
  std::array<char, 4096> piece;
  std::uintmax_t left = limit.value_or(UINTMAX_MAX);
  while (in && left > 0) {
    in.read(piece.data(),
            static_cast<std::streamsize>(std::min<std::uintmax_t>(piece.size(), left)));
    const auto got = in.gcount();
    if (got <= 0) break;
    digest.update(std::string_view(piece.data(), static_cast<std::size_t>(got)));
    left -= static_cast<std::uintmax_t>(got);
  }
  if (in.bad()) throw file_error("读取文件失败 " + path_string(path));
  return digest.finish_hex();
}

void write_update_record(const fs::path& record_path, const std::string& url,
                         const std::optional<std::string>& last_chapter_id,
                         const std::string& encoding, const fs::path& book_path) {
  // The digest first: the time recorded is that of writing the record, after the book.
  write_update_record_with_digest(record_path, url, last_chapter_id, encoding,
                                  file_sha256(book_path));
}

void write_update_record_with_digest(const fs::path& record_path, const std::string& url,
                                     const std::optional<std::string>& last_chapter_id,
                                     const std::string& encoding, const std::string& digest) {
  const std::string text = local_timestamp() + "\n" + url + "\n" +
                           last_chapter_id.value_or("None") + "\n" + encoding + "\n" + digest;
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
  record.damaged = record.last_chapter_id == "None";
  return record;
}

}  // namespace qorel
