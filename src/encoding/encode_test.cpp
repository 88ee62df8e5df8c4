/*
 * Checks the encoders against stored Python results, then checks the counting, continuation and
 * streaming interfaces against the one-shot calls. The golden tests run once per distinct offered
 * name and read two data files: one holds texts with their expected bytes, the other a digest over
 * single code points for each encoding. The remaining tests need no files, since they compare with
 * small literal tables or with encode_text and encode_counted themselves. Bytes are mostly
 * compared as hexadecimal, so a failure prints readable output.
 */
#include "encoding/encode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "encoding/codec.h"
#include "platform/digest.h"

namespace qorel {
namespace {

std::string testdata_path(const std::string& file) {
  return std::string(QOREL_SOURCE_DIR) + "/src/encoding/testdata/" + file;
}

// Reads two digits per byte, so "e4b8" gives E4 B8. An odd last digit is ignored, an empty string
// gives no bytes, and std::stoi throws on a pair that does not start with a number.
std::string from_hex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::string to_hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  // The bytes are taken as unsigned because a negative char would index before the digit table: E4
  // has to give digits 14 and 4.
  for (const unsigned char b : bytes) {
    hex.push_back(digits[b >> 4]);
    hex.push_back(digits[b & 15]);
  }
  return hex;
}

// Python's outputs for a corpus of texts: single calls, and pieces encoded one call each.
struct golden_vectors {
  std::map<int, std::string> texts;
  struct single {
    int text;
    std::string expected;
  };
  struct pieces {
    std::vector<int> texts;
    std::string expected;
  };
  std::map<std::string, std::vector<single>> singles;
  std::map<std::string, std::vector<pieces>> joined;
};

// Parses the corpus once, on first use, and shares it between all golden tests. The first field of
// a line selects its form: T is a text with its id, E one expected encoding of one text, C the
// expected result for several texts joined. Lines with another tag are ignored. If the file cannot
// be opened the maps stay empty, and the tests then fail on their "no vectors" assertion.
const golden_vectors& vectors() {
  static const golden_vectors loaded = [] {
    golden_vectors v;
    std::ifstream in(testdata_path("vectors.txt"));
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string tag, name, ids, hex;
      fields >> tag;
      if (tag == "T") {
        int id;
        fields >> id >> hex;
        v.texts[id] = from_hex(hex);
      } else if (tag == "E") {
        int id;
        // When the expected output is empty the line has no last field; the extraction then fails
        // and hex stays empty, which is the right expectation for a text dropped entirely.
        fields >> name >> id >> hex;
        v.singles[name].push_back({id, from_hex(hex)});
      } else if (tag == "C") {
        fields >> name >> ids >> hex;
        golden_vectors::pieces p{{}, from_hex(hex)};
        std::istringstream id_list(ids);
        // Splits the ids at commas and keeps order and repeats: "3,7,7" gives three calls.
        for (std::string id; std::getline(id_list, id, ',');) p.texts.push_back(std::stoi(id));
        v.joined[name].push_back(p);
      }
    }
    return v;
  }();
  return loaded;
}

struct digest_entry {
  std::string sha256;
  std::size_t size;
};

// Reads name, hash and byte count from each line, skipping blank lines and those starting with #.
// A name listed twice keeps its last entry.
std::map<std::string, digest_entry> load_digests() {
  std::map<std::string, digest_entry> digests;
  std::ifstream in(testdata_path("digests.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    digest_entry entry;
    fields >> name >> entry.sha256 >> entry.size;
    digests[name] = entry;
  }
  return digests;
}

// Picks the UTF-8 length from the size of the value: U+4E2D falls in the three-byte branch and
// becomes E4 B8 AD. Surrogates and values above U+10FFFF are not rejected, so the caller must
// leave them out.
std::string utf8_of(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  return s;
}

// SHA-256 over every scalar value encoded alone, in the generator's layout: 3-byte code point,
// 1-byte length, the bytes (values with no output contribute nothing).
digest_entry per_code_point_digest(const encoding_detail::codec& c) {
  sha256_hasher hasher;
  std::string buffer, out;
  std::size_t total = 0;
  for (char32_t cp = 0; cp < 0x110000; ++cp) {
    // Surrogates are not scalar values and have no valid UTF-8 form.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    // encode_append adds to its output, so the previous character's bytes have to go first.
    out.clear();
    encoding_detail::encode_append(c, utf8_of(cp), out);
    if (out.empty()) continue;
    buffer.push_back(static_cast<char>(cp >> 16));
    buffer.push_back(static_cast<char>((cp >> 8) & 0xFF));
    buffer.push_back(static_cast<char>(cp & 0xFF));
    // One byte holds the length, which limits the layout to outputs of at most 255 bytes per
    // character.
    buffer.push_back(static_cast<char>(out.size()));
    buffer += out;
    // Hashing in chunks gives the same digest as hashing everything at once and keeps the buffer
    // near 64 KiB. The total counts whole records, so "a" written as one byte adds 5.
    if (buffer.size() > (1 << 16)) {
      hasher.update(buffer);
      total += buffer.size();
      buffer.clear();
    }
  }
  // The last records rarely fill a chunk, so they are hashed here; without this they would be
  // missing from both digest and total.
  hasher.update(buffer);
  total += buffer.size();
  return {hasher.finish_hex(), total};
}

// The parameter is the encoding name, so each TEST_P below runs once for every name the suite is
// instantiated with.
class EncodingGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(EncodingGolden, MatchesPythonOnTheCorpus) {
  const std::string& name = GetParam();
  const golden_vectors& v = vectors();
  // Stops the test here, because at() below would throw for a missing name.
  ASSERT_FALSE(v.singles.count(name) == 0) << "no vectors for " << name;
  for (const auto& vec : v.singles.at(name)) {
    EXPECT_EQ(to_hex(encode_text(v.texts.at(vec.text), name)), to_hex(vec.expected))
        << name << ", text " << vec.text;
  }
}

TEST_P(EncodingGolden, PiecesEncodedOneCallEachMatchPython) {
  const std::string& name = GetParam();
  const golden_vectors& v = vectors();
  ASSERT_FALSE(v.joined.count(name) == 0) << "no vectors for " << name;
  for (const auto& vec : v.joined.at(name)) {
    std::string file;
    // Each text gets its own complete call, so marks and returns to the initial state recur inside
    // the joined bytes, and the expected bytes must contain them too.
    for (const int id : vec.texts) file += encode_text(v.texts.at(id), name);
    EXPECT_EQ(to_hex(file), to_hex(vec.expected)) << name << ", texts " << vec.texts.front();
  }
}

TEST_P(EncodingGolden, EveryCodePointAloneMatchesPython) {
  static const std::map<std::string, digest_entry> digests = load_digests();
  const std::string& name = GetParam();
  ASSERT_EQ(digests.count(name), 1u) << "no digest for " << name;
  // The codec is looked up once and used directly, which spares a name lookup for each of the
  // 1,112,064 scalar values.
  const encoding_detail::codec* c = encoding_detail::find_codec(name);
  ASSERT_NE(c, nullptr);
  const digest_entry actual = per_code_point_digest(*c);
  // A differing size means some character gained, lost or changed the length of its output; an
  // equal size with another hash means different bytes of the same total length.
  EXPECT_EQ(actual.size, digests.at(name).size);
  EXPECT_EQ(actual.sha256, digests.at(name).sha256);
}

// Keeps the first occurrence of each name. GoogleTest refuses two parameters with the same test
// name, so the two names offered twice must appear once here, leaving 89 of the 91.
std::vector<std::string> distinct_offered_names() {
  std::vector<std::string> names;
  for (const std::string_view name : offered_encodings()) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
  }
  return names;
}

std::string test_name_of(const ::testing::TestParamInfo<std::string>& info) {
  // "latin-1" and "latin_1" are both offered, so the two separators stay distinct.
  std::string id;
  // GoogleTest allows only letters, digits and underscores in these names, so "utf-16-le" becomes
  // "utfHy16Hyle".
  for (const char ch : info.param) {
    if (ch == '-') {
      id += "Hy";
    } else {
      id.push_back(ch);
    }
  }
  return id;
}

INSTANTIATE_TEST_SUITE_P(AllNames, EncodingGolden, ::testing::ValuesIn(distinct_offered_names()),
                         test_name_of);

TEST(EncodingNames, EveryOfferedNameIsKnownAndNothingElse) {
  for (const std::string_view name : offered_encodings()) {
    EXPECT_TRUE(is_known_encoding(name)) << name;
    EXPECT_NO_THROW(encode_text("abc", name)) << name;
  }
  // Near misses in case, punctuation and trailing space are included because names must match
  // exactly.
  for (const char* name : {"", "UTF-8", "utf8", "GB2312", "cp936", "utf-8 ", "x-unknown"}) {
    EXPECT_FALSE(is_known_encoding(name)) << name;
    EXPECT_THROW(encode_text("abc", name), unknown_encoding) << name;
  }
}

// Invalid UTF-8 never reaches the output: each encoding writes what it writes for the valid
// characters alone.
TEST(EncodingInput, InvalidUtf8SequencesAreSkipped) {
  struct case_ {
    std::string input;
    std::string valid_part;
  };
  // Some literals are split because a hexadecimal escape takes in every hex digit that follows:
  // "\xff" directly before "b" would be read as one oversized escape.
  const std::vector<case_> cases = {
      {"a\xff"
       "b",
       "ab"},
      {"\xe4\xb8\xad\x80\xe6\x96\x87", "\xe4\xb8\xad\xe6\x96\x87"},  // stray continuation byte
      {"x\xe4\xb8", "x"},                                            // cut-off sequence
      {"\xe4\xb8"
       "y",
       "y"},
      {"\xc0\xaf\xe0\x80\xaf"
       "z",
       "z"},  // overlong forms
      {"\xed\xa0\x80\xed\xbf\xbf"
       "s",
       "s"},                                         // encoded surrogates
      {"\xf4\x90\x80\x80\xf8\x88\x80\x80\x80", ""},  // beyond U+10FFFF, five-byte form
      {"\xf0\x9f\x98\x80\xf0\x9f\x98", "\xf0\x9f\x98\x80"},
  };
  // The names cover Unicode forms, table encodings and shift-state encodings, which run through
  // different loops. Comparing with the encoded valid part, not with fixed bytes, lets one table
  // serve them all, marks included.
  for (const char* name : {"utf-8", "utf_8_sig", "utf-16", "utf-32-be", "gbk", "utf_7", "hz",
                           "iso2022_jp_2004", "euc_jis_2004"}) {
    for (const case_& c : cases) {
      EXPECT_EQ(to_hex(encode_text(c.input, name)), to_hex(encode_text(c.valid_part, name)))
          << name << ", input " << to_hex(c.input);
    }
  }
}

TEST(EncodeCounted, CountsTheCharactersTheEncodingLeavesOut) {
  struct case_row {
    std::string encoding;
    std::string text;
    std::size_t dropped;
  };
  // The expected number counts characters, not bytes: in "甲😀乙한" gb2312 lacks the emoji and the
  // Hangul syllable, so 2. The syllable 똠 counts as 0 although it has no code of its own, since it
  // is written as the jamo sequence A4 D4 A4 A8 A4 C7 A4 B1.
  const std::vector<case_row> rows = {
      {"cp1252", "中文 abc €", 2},  // the euro sign is in cp1252
      {"ascii", "é\n", 1},
      {"gb2312", "甲😀乙한", 2},
      {"gb18030", "甲😀乙한", 0},  // four-byte codes reach all of Unicode
      {"euc_kr", "똠", 0},        // a syllable outside KS X 1001, made up of jamo
      {"iso2022_jp", "a中😀", 1},
      {"hz", "~中😀", 1},
      {"utf-16", "😀中", 0},
      {"utf_7", "😀中", 0},
      {"cp1252",
       "a\xff"
       "b",
       0},  // invalid UTF-8 is no character
  };
  for (const case_row& row : rows) {
    const encoded_text encoded = encode_counted(row.text, row.encoding);
    EXPECT_EQ(encoded.dropped, row.dropped) << row.encoding << " " << row.text;
    // The default position is the file start, so counting must not change the bytes.
    EXPECT_EQ(encoded.bytes, encode_text(row.text, row.encoding)) << row.encoding;
  }
  EXPECT_THROW(encode_counted("x", "utf-9"), unknown_encoding);
}

TEST(EncodeCounted, WritesAContinuationWithoutTheByteOrderMark) {
  struct case_row {
    std::string encoding;
    std::string expected_hex;  // of "a" as a continuation
  };
  // The utf-16 and utf-32 rows expect little-endian bytes with the mark removed. The last three
  // encodings write no mark, so their rows show that nothing else is cut off.
  for (const case_row& row : std::vector<case_row>{{"utf-16", "6100"},
                                                   {"utf-32", "61000000"},
                                                   {"utf_8_sig", "61"},
                                                   {"utf-16-be", "0061"},
                                                   {"utf-8", "61"},
                                                   {"gbk", "61"}}) {
    EXPECT_EQ(to_hex(encode_counted("a", row.encoding, text_position::continuation).bytes),
              row.expected_hex)
        << row.encoding;
    // A book made of a start and continuations is the whole text encoded at once.
    EXPECT_EQ(encode_counted("中", row.encoding).bytes +
                  encode_counted("文", row.encoding, text_position::continuation).bytes,
              encode_text("中文", row.encoding))
        << row.encoding;
  }
}

}  // namespace
}  // namespace qorel

namespace qorel {
namespace {

// The whole text through a streaming encoder in the given pieces.
encoded_text streamed(std::string_view encoding, const std::vector<std::string_view>& pieces) {
  text_encoder encoder(encoding);
  encoded_text out;
  for (std::string_view piece : pieces) encoder.add(piece, out.bytes);
  encoder.finish(out.bytes);
  // Read only after finish, because the tail held back until then is counted when it is encoded.
  out.dropped = encoder.dropped();
  return out;
}

// A book encoded as it is downloaded is the book encoded at once, in every offered encoding and
// wherever the pieces are cut: inside a character, between a character and its combining mark,
// inside a shifted run, before the character that ends a UTF-7 run.
TEST(TextEncoder, PiecesEncodeToTheWholeTextWhereverTheyAreCut) {
  // Each part puts a cut somewhere delicate: か with U+309A is a combining pair in the JIS X 0213
  // encodings, the tildes need doubling in hz, the plus sign is special in UTF-7, and \xff is
  // invalid input that must be skipped without being counted.
  const std::string text =
      "\n\n\n第1章 か\xe3\x82\x9a\n한국어 ~中文~ a+b 😀Z-\xff"
      "e\xcc\x81 é 中\n"
      "x";
  for (std::string_view encoding : offered_encodings()) {
    const encoded_text whole = encode_counted(text, encoding);
    // Both ends are included, so the first and the last piece are each empty once.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      const std::string_view view(text);
      const encoded_text two = streamed(encoding, {view.substr(0, cut), view.substr(cut)});
      ASSERT_EQ(to_hex(two.bytes), to_hex(whole.bytes)) << encoding << " cut at " << cut;
      ASSERT_EQ(two.dropped, whole.dropped) << encoding << " cut at " << cut;
      // The middle piece is five bytes, or fewer near the end, where the third piece becomes
      // empty. Within the nine bytes of 한국어 it can hold no ASCII at all, which exercises the path
      // where add only stores the piece.
      const std::size_t second = std::min(text.size(), cut + 5);
      const encoded_text three = streamed(
          encoding, {view.substr(0, cut), view.substr(cut, second - cut), view.substr(second)});
      ASSERT_EQ(to_hex(three.bytes), to_hex(whole.bytes)) << encoding << " cuts " << cut;
    }
    // One encoder, two books: the second begins again with its own mark and state.
    text_encoder encoder(encoding);
    // Separate outputs make the second text comparable on its own; a mark not written again or a
    // leftover shift state would show in it.
    std::string first;
    std::string again;
    encoder.add(text, first);
    encoder.finish(first);
    encoder.add(text, again);
    encoder.finish(again);
    EXPECT_EQ(again, whole.bytes) << encoding;
  }
  // With no pieces only finish runs, and it still has to write the mark, as a one-shot call for an
  // empty text does.
  EXPECT_EQ(streamed("utf-16", {}).bytes, encode_text("", "utf-16"));
  EXPECT_THROW(text_encoder("utf-9"), unknown_encoding);
}

}  // namespace
}  // namespace qorel
