/*
 * Builds character codecs from packed data and encodes UTF-8 text with them. find_codec decodes a
 * record on first use into a code point table and a list of pairs, starting from the table of its
 * base codec if it has one, and keeps the result in a static registry. A text is written by
 * begin_stream, then encode_part for each piece, then end_stream, with one stream_state carried
 * through; encode_append does this for a whole text. count_unencodable walks a text without
 * writing and counts what the codec has no value for.
 */
#include "encoding/codec.h"

#include <memory>
#include <mutex>
#include <stdexcept>

#include "encoding/utf8.h"

namespace qorel::encoding_detail {

namespace {

using encoding_data::codec_record;

// 0x110000 / 256 = 4352 pages, which cover every Unicode code point.
constexpr std::size_t code_space_pages = 0x110000 / 256;

const std::string& blob() {
  // Joined once, at the first call. Readers hold views into this string, so it must not change
  // afterwards.
  static const std::string data = [] {
    std::string joined;
    joined.reserve(encoding_data::blob_size);
    for (std::size_t i = 0; i < encoding_data::blob_piece_count; ++i) {
      joined += encoding_data::blob_pieces[i];
    }
    return joined;
  }();
  return data;
}

// Reads the little-endian base-128 numbers the generator writes.
class varint_reader {
 public:
  varint_reader(std::size_t offset, std::size_t size)
      : data_(std::string_view(blob()).substr(offset, size)) {}
  bool done() const { return pos_ >= data_.size(); }
  std::uint32_t next() {
    std::uint32_t value = 0;
    // Seven bits per byte, lowest first, and at most five bytes (shifts 0 to 28). The bytes AC 02
    // give 0x2C + (2 << 7) = 300.
    for (int shift = 0; shift < 35; shift += 7) {
      if (done()) throw std::logic_error("encoding data truncated");
      const auto byte = static_cast<unsigned char>(data_[pos_++]);
      value |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
      if (!(byte & 0x80)) return value;
    }
    throw std::logic_error("encoding data malformed");
  }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

// Runs of code points: gap from the previous run, count*2 (+1 for "no value"), and the first
// value as a zigzag difference to the value that would have followed the previous run.
void apply_table_data(const codec_record& record, code_table& table) {
  varint_reader reader(record.table_offset, record.table_size);
  char32_t cp = 0;
  std::uint32_t expected = 0;
  // The numbers 65, 6, 130 mean a gap of 65, a count of 3 without the flag, and a difference of
  // +65: code points 65 to 67 get the values 65 to 67, and expected becomes 68.
  while (!reader.done()) {
    cp += reader.next();
    const std::uint32_t count_and_flag = reader.next();
    const std::uint32_t count = count_and_flag >> 1;
    if (cp + count > 0x110000) throw std::logic_error("encoding data out of range");
    if (count_and_flag & 1) {
      // Writing zeros removes values copied from the base codec. expected stays as it was.
      for (std::uint32_t k = 0; k < count; ++k) table.set(cp + k, 0);
    } else {
      const std::uint32_t zigzag = reader.next();
      // Even numbers are positive and odd ones negative: 130 gives 65, and 3 gives 1 ^ 0xFFFFFFFF,
      // which is -2 modulo 2^32. The unsigned addition below then wraps to a subtraction.
      const std::uint32_t delta = (zigzag >> 1) ^ (0u - (zigzag & 1));
      const std::uint32_t first = expected + delta;
      for (std::uint32_t k = 0; k < count; ++k) table.set(cp + k, first + k);
      expected = first + count;
    }
    cp += count;
  }
}

std::vector<pair_entry> read_pairs(const codec_record& record) {
  std::vector<pair_entry> pairs;
  varint_reader reader(record.pairs_offset, record.pairs_size);
  while (!reader.done()) {
    pair_entry pair{};
    pair.base = reader.next();
    pair.mark = reader.next();
    pair.value = reader.next();
    pairs.push_back(pair);
  }
  return pairs;
}

// Slots match codec_records by index, and null means not built yet. The unique_ptr keeps a codec's
// address fixed for the pointers find_codec gives out.
struct registry {
  std::mutex mutex;
  std::vector<std::unique_ptr<codec>> built =
      std::vector<std::unique_ptr<codec>>(encoding_data::codec_record_count);
};

// The caller holds reg.mutex. Locking here instead would deadlock on the recursive call for the
// base, as the mutex is not recursive.
const codec& build_locked(registry& reg, std::size_t index) {
  if (reg.built[index]) return *reg.built[index];
  const codec_record& record = encoding_data::codec_records[index];
  auto result = std::make_unique<codec>();
  result->name = record.name;
  result->kind = record.kind;
  if (record.base >= 0) {
    const codec& base = build_locked(reg, static_cast<std::size_t>(record.base));
    result->table = base.table;
    // Only the base's table is inherited, not its pairs, so the flags that announce those pairs
    // are cleared.
    for (const pair_entry& pair : base.pairs) {
      result->table.set(pair.base, result->table.get(pair.base) & ~pair_base_flag);
    }
  }
  apply_table_data(record, result->table);
  result->pairs = read_pairs(record);
  // Runs after the table data, because set replaces the whole value and would wipe a flag put
  // there earlier.
  for (const pair_entry& pair : result->pairs) {
    result->table.set(pair.base, result->table.get(pair.base) | pair_base_flag);
  }
  // Stored only when complete: if decoding throws, the slot stays null.
  reg.built[index] = std::move(result);
  return *reg.built[index];
}

}  // namespace

// Page 0 is a shared page of zeros to which every block of 256 code points points at first, so
// unmapped blocks take no room of their own.
code_table::code_table() : page_of_(code_space_pages, 0), values_(256, 0) {}

void code_table::set(char32_t cp, std::uint32_t value) {
  std::uint16_t page = page_of_[cp >> 8];
  if (page == 0) {
    // The block already reads as zero. Allocating only for other values also keeps page 0 from
    // ever being written.
    if (value == 0) return;
    page = static_cast<std::uint16_t>(values_.size() / 256);
    values_.resize(values_.size() + 256, 0);
    page_of_[cp >> 8] = page;
  }
  // If U+4E2D lies in page 1, its slot is 256 + 0x2D = 301.
  values_[page * 256u + (cp & 0xFF)] = value;
}

const codec* find_codec(std::string_view name) {
  for (std::size_t i = 0; i < encoding_data::codec_record_count; ++i) {
    if (encoding_data::codec_records[i].name == name) {
      static registry reg;
      std::lock_guard lock(reg.mutex);
      return &build_locked(reg, i);
    }
  }
  return nullptr;
}

// Answers from the records alone, without building a codec or taking the lock.
bool is_codec_name(std::string_view name) {
  for (std::size_t i = 0; i < encoding_data::codec_record_count; ++i) {
    if (encoding_data::codec_records[i].name == name) return true;
  }
  return false;
}

void begin_stream(const codec& c, std::string& out) { unicode_form_mark(c, out); }

void encode_part(const codec& c, std::string_view utf8_text, stream_state& state,
                 std::string& out) {
  // The Unicode forms take the UTF-8 text directly, the others its code points. Only UTF-7, the
  // ISO-2022 kinds and HZ use the state, so it must be the same object for all parts of a text.
  switch (c.kind) {
    case codec_kind::utf8:
    case codec_kind::utf8_sig:
    case codec_kind::utf16:
    case codec_kind::utf16le:
    case codec_kind::utf16be:
    case codec_kind::utf32:
    case codec_kind::utf32le:
    case codec_kind::utf32be:
      encode_unicode_form(c, utf8_text, out);
      return;
    case codec_kind::utf7:
      encode_utf7(utf8::code_points(utf8_text), state, out);
      return;
    case codec_kind::table:
    case codec_kind::table_gb18030:
    case codec_kind::table_euc_kr:
      encode_stateless(c, utf8::code_points(utf8_text), out);
      return;
    case codec_kind::iso2022_jp:
      encode_iso2022_jp(c, utf8::code_points(utf8_text), state, out);
      return;
    case codec_kind::iso2022_kr:
      encode_iso2022_kr(c, utf8::code_points(utf8_text), state, out);
      return;
    case codec_kind::hz:
      encode_hz(c, utf8::code_points(utf8_text), state, out);
      return;
  }
}

void end_stream(const codec& c, stream_state& state, std::string& out) {
  if (c.kind == codec_kind::utf7) {
    end_utf7(state, out);
  } else {
    end_shift_state(c, state, out);
  }
}

// Adds to what out already holds. The state is new for each call, so no shift state carries over
// from one text to the next.
void encode_append(const codec& c, std::string_view utf8_text, std::string& out) {
  stream_state state;
  begin_stream(c, out);
  encode_part(c, utf8_text, state, out);
  end_stream(c, state, out);
}

std::size_t count_unencodable(const codec& c, std::string_view utf8_text) {
  switch (c.kind) {
    case codec_kind::table:
    case codec_kind::table_gb18030:
    case codec_kind::table_euc_kr:
    case codec_kind::iso2022_jp:
    case codec_kind::iso2022_kr:
    case codec_kind::hz:
      break;
    default:
      return 0;  // the Unicode forms and UTF-7 write every character
  }
  const std::u32string text = utf8::code_points(utf8_text);
  std::size_t dropped = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    // Read before next_value, which moves i on.
    const char32_t cp = text[i];
    if (next_value(c, text, i) != 0) continue;
    // The two ranges the stateless loop writes without a table value.
    if (c.kind == codec_kind::table_gb18030 && cp >= 0x10000) continue;
    // These Hangul syllables are written even without a table value, so they do not count as
    // dropped.
    if (c.kind == codec_kind::table_euc_kr && cp >= 0xAC00 && cp <= 0xD7A3) continue;
    ++dropped;
  }
  return dropped;
}

}  // namespace qorel::encoding_detail
