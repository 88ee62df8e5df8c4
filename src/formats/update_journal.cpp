#include "formats/update_journal.h"

#include <charconv>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/hex.h"

namespace qorel {
namespace {

// A pending record holds one chapter as the book's encoding writes it: at most a chapter reply's
// bound, four bytes for each of its bytes in the widest encoding, besides its few short fields.
constexpr std::uintmax_t pending_record_limit = std::uintmax_t{4} * (64u << 20) + small_file_limit;

// The pending record: one field per line, in the order of `pending_fields`. Records of earlier
// versions stop after `after_digest` (they settle everything but a torn piece) or after the
// piece (they hold no options).
struct pending_fields {
  std::string url;
  std::string encoding;
  std::string before_id;  // empty: the record is left as it is when the book is as before
  std::uintmax_t before_size = 0;
  std::string before_digest;
  std::string after_id;
  std::string after_digest;
  // The bytes being appended, so that a torn piece of them can be told from the reader's text.
  std::string piece;
  // A download's options, for the record it writes next; nothing for an update's append, whose
  // record keeps its own.
  std::optional<recorded_options> options;
};

std::string serialise(const pending_fields& p) {
  return p.url + "\n" + p.encoding + "\n" + p.before_id + "\n" + std::to_string(p.before_size) +
         "\n" + p.before_digest + "\n" + p.after_id + "\n" + p.after_digest + "\n" +
         std::to_string(p.piece.size()) + "\n" +
         hex_digits(reinterpret_cast<const unsigned char*>(p.piece.data()), p.piece.size()) + "\n" +
         (p.options ? options_line(*p.options) + "\n" : "");
}

bool read_number(const std::string& text, std::uintmax_t& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc{} && end == text.data() + text.size();
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> read_hex(const std::string& text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = hex_value(text[i]);
    const int low = hex_value(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

// Nothing when the file is not a whole pending record (a kill cannot tear it: it is replaced
// safely, but a user may have touched it).
std::optional<pending_fields> parse(std::string_view text, const fs::path& pending_path) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line += c;
    }
  }
  if (lines.size() != 7 && lines.size() != 9 && lines.size() != 10) return std::nullopt;
  pending_fields p{lines[0], lines[1], lines[2], 0, lines[4], lines[5], lines[6], {}, {}};
  if (!read_number(lines[3], p.before_size)) return std::nullopt;
  if (lines.size() == 9) {
    std::uintmax_t piece_size = 0;
    std::optional<std::string> piece = read_hex(lines[8]);
    if (!read_number(lines[7], piece_size) || !piece || piece->size() != piece_size)
      return std::nullopt;
    p.piece = std::move(*piece);
  }
  if (lines.size() == 10) {
    if (!lines[9].starts_with("options:")) return std::nullopt;
    try {
      p.options = read_options_line(lines[9], pending_path);
    } catch (const record_error&) {
      return std::nullopt;
    }
  }
  return p;
}

// The bytes of the file from `offset` on, at most `limit` of them.
std::string read_tail(const fs::path& path, std::uintmax_t offset, std::uintmax_t limit) {
  std::ifstream in(system_path(path), std::ios::binary);
  if (!in) throw file_error("无法读取文件 " + path_string(path));
  in.seekg(static_cast<std::streamoff>(offset));
  std::string tail(static_cast<std::size_t>(limit), '\0');
  in.read(tail.data(), static_cast<std::streamsize>(limit));
  if (in.bad()) throw file_error("读取文件失败 " + path_string(path));
  tail.resize(static_cast<std::size_t>(in.gcount()));
  return tail;
}

// Whether the book is the state before the pending append followed by a torn piece of it: a
// shorter part of its start, not text that the reader added.
bool ends_in_torn_piece(const fs::path& book_path, std::uintmax_t size, const pending_fields& p) {
  if (size <= p.before_size || size - p.before_size >= p.piece.size()) return false;
  const std::uintmax_t torn = size - p.before_size;
  return read_tail(book_path, p.before_size, torn) ==
             std::string_view(p.piece).substr(0, static_cast<std::size_t>(torn)) &&
         file_sha256(book_path, p.before_size) == p.before_digest;
}

}  // namespace

void write_pending_record(const fs::path& record_path, const pending_state& before,
                          const pending_state& after, const std::string& url,
                          const std::string& encoding, std::string_view piece,
                          const std::optional<recorded_options>& options) {
  const pending_fields pending{url,          encoding,           before.chapter_id,
                               before.size,  before.digest,      after.chapter_id,
                               after.digest, std::string(piece), options};
  write_text(pending_record_path(record_path), serialise(pending));
}

append_journal::append_journal(fs::path book_path, fs::path record_path, std::string url,
                               std::string encoding, std::string chapter_id)
    : book_path_(std::move(book_path)),
      record_path_(std::move(record_path)),
      url_(std::move(url)),
      encoding_(std::move(encoding)),
      chapter_id_(std::move(chapter_id)) {
  const std::string book = read_file(book_path_);
  size_ = book.size();
  digest_.update(book);
}

void append_journal::append(std::string_view bytes, const std::string& chapter_id) {
  write_pending_record(record_path_, {chapter_id_, size_, digest_.hex_with()},
                       {chapter_id, size_ + bytes.size(), digest_.hex_with(bytes)}, url_, encoding_,
                       bytes);
  append_bytes(book_path_, bytes);
  size_ += bytes.size();
  digest_.update(bytes);
  chapter_id_ = chapter_id;
}

void close_journal(const fs::path& record_path) {
  remove_with_temporaries(pending_record_path(record_path));
}

journal_recovery recover_interrupted_update(const fs::path& book_path,
                                            const fs::path& record_path) {
  const fs::path pending_path = pending_record_path(record_path);
  std::error_code error;
  if (!fs::exists(system_path(pending_path), error)) {
    // A kill while the first pending record was written leaves only its temporary file.
    remove_with_temporaries(pending_path);
    return journal_recovery::none;
  }
  const std::optional<pending_fields> pending =
      parse(read_small_file(pending_path, pending_record_limit), pending_path);
  if (!pending) {
    remove_with_temporaries(pending_path);
    return journal_recovery::not_matched;
  }

  const std::string digest = file_sha256(book_path);
  journal_recovery outcome = journal_recovery::not_matched;
  if (digest == pending->after_digest) {
    outcome = journal_recovery::moved_on;
  } else if (digest == pending->before_digest) {
    outcome = journal_recovery::held_back;
  } else if (ends_in_torn_piece(book_path, fs::file_size(system_path(book_path)), *pending)) {
    files().truncate(book_path, pending->before_size);
    outcome = journal_recovery::cut_back;
  }
  // The record put right holds the options of the download that wrote the book, or else keeps
  // the book's own.
  const recorded_options options = pending->options.value_or(options_of_record(record_path));
  if (outcome == journal_recovery::not_matched) {
    // The reader's text after the book as it was before or after the append: the book stays,
    // the record names the chapter its start holds and keeps that state's digest, so that the
    // digest check asks before anything is appended after the reader's text.
    const std::uintmax_t after_size = pending->before_size + pending->piece.size();
    const std::uintmax_t size = fs::file_size(system_path(book_path));
    if (!pending->piece.empty() && size > after_size &&
        file_sha256(book_path, after_size) == pending->after_digest)
      write_update_record_with_digest(record_path, pending->url, pending->after_id,
                                      pending->encoding, pending->after_digest, book_path, options);
    else if (!pending->before_id.empty() && size > pending->before_size &&
             file_sha256(book_path, pending->before_size) == pending->before_digest)
      write_update_record_with_digest(record_path, pending->url, pending->before_id,
                                      pending->encoding, pending->before_digest, book_path,
                                      options);
  } else if (outcome == journal_recovery::moved_on) {
    write_update_record(record_path, pending->url, pending->after_id, pending->encoding, book_path,
                        options);
  } else if (outcome != journal_recovery::not_matched && !pending->before_id.empty()) {
    write_update_record(record_path, pending->url, pending->before_id, pending->encoding, book_path,
                        options);
  }
  remove_with_temporaries(pending_path);
  return outcome;
}

}  // namespace qorel
