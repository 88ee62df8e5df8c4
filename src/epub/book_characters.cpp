/*
 * Gathers the distinct code points a book shows into a bitmap, where repeats and the order of
 * calls make no difference. `add_xhtml` walks a document from one `<` to the next: the text
 * between goes through `add_character_data`, which decodes references, start tags go to the
 * attribute scan, and CDATA goes to `add_text`, where `&` is a plain character. Every path ends in
 * `add`, and `code_points` reads the set back.
 */
#include "epub/book_characters.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <string>

#include "encoding/utf8.h"
#include "epub/xhtml.h"

namespace qorel {
namespace {

// The character of the entity or character reference at `text[at]` ('&'), and where it ends;
// nothing for one that XML does not define (an `&` of sloppy text stands for itself).
bool read_reference(std::string_view text, std::size_t& at, char32_t& code_point) {
  // The `;` must come within 12 bytes of the `&`; one farther on belongs to other text.
  const std::size_t end = text.find(';', at);
  if (end == std::string_view::npos || end - at > 12) return false;
  const std::string_view name = text.substr(at + 1, end - at - 1);
  if (name.starts_with('#')) {
    const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
    const std::string_view digits = name.substr(hex ? 2 : 1);
    unsigned long value = 0;
    const auto [stop, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
    // The number must fill the whole name: "#xZZ" and "#" fail to parse, and "#12a" stops early.
    if (error != std::errc() || stop != digits.data() + digits.size() || value > 0x10FFFF)
      return false;
    code_point = static_cast<char32_t>(value);
  } else if (name == "amp") {
    code_point = '&';
  } else if (name == "lt") {
    code_point = '<';
  } else if (name == "gt") {
    code_point = '>';
  } else if (name == "quot") {
    code_point = '"';
  } else if (name == "apos") {
    code_point = '\'';
  } else {
    return false;
  }
  // `at` moves only on success. After a failure the caller still stands on the `&` and adds it as
  // an ordinary character.
  at = end + 1;
  return true;
}

// Character data, or an attribute's value.
void add_character_data(book_characters& characters, std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t code_point = 0;
    if (text[at] == '&' && read_reference(text, at, code_point)) {
      characters.add(code_point);
      continue;
    }
    const utf8::step step = utf8::decode(text, at);
    if (step.valid) characters.add(step.code_point);
    at += step.length;
  }
}

bool shown_attribute(std::string_view name) { return name == "alt" || name == "title"; }

// The attributes of the start tag `tag` (without its angle brackets).
void add_shown_attributes(book_characters& characters, std::string_view tag) {
  // A tag without white space has no attributes: `at` is then npos and the loop never runs.
  std::size_t at = tag.find_first_of(" \t\r\n");
  while (at < tag.size()) {
    const std::size_t equals = tag.find('=', at);
    if (equals == std::string_view::npos) return;
    const std::size_t quote = tag.find_first_of("\"'", equals);
    if (quote == std::string_view::npos) return;
    // Only the same kind of quote closes the value, so title='a "b"' is read whole.
    const std::size_t close = tag.find(tag[quote], quote + 1);
    if (close == std::string_view::npos) return;
    std::string_view name = tag.substr(at, equals - at);
    name.remove_prefix(std::min(name.size(), name.find_first_not_of(" \t\r\n")));
    // For a blank name npos + 1 wraps to 0, which leaves it empty.
    name = name.substr(0, name.find_last_not_of(" \t\r\n") + 1);
    if (shown_attribute(name))
      add_character_data(characters, tag.substr(quote + 1, close - quote - 1));
    at = close + 1;
  }
}

}  // namespace

void book_characters::add(char32_t code_point) {
  // The upper bits choose the word and the low six the bit: U+6587 is bit 7 of word 406. Larger
  // values would index past the bitmap, so they are dropped.
  if (code_point <= 0x10FFFF) bits[code_point >> 6] |= std::uint64_t{1} << (code_point & 63);
}

bool book_characters::contains(char32_t code_point) const {
  return code_point <= 0x10FFFF && ((bits[code_point >> 6] >> (code_point & 63)) & 1) != 0;
}

void book_characters::add_text(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const utf8::step step = utf8::decode(text, at);
    if (step.valid) add(step.code_point);
    at += step.length;
  }
}

void book_characters::add_xhtml(std::string_view document) {
  constexpr std::string_view cdata_start = "<![CDATA[";
  std::size_t at = 0;
  while (at < document.size()) {
    const std::size_t open = document.find('<', at);
    // Without another `<`, `open` is npos and `substr` stops at the end of the document, so
    // trailing text is added before the return.
    add_character_data(*this, document.substr(at, open - at));
    if (open == std::string_view::npos) return;
    if (document.substr(open).starts_with(cdata_start)) {
      const std::size_t begin = open + cdata_start.size();
      // A CDATA section that is never closed runs to the end of the document; the second `min`
      // keeps `at` from passing it.
      const std::size_t end = std::min(document.find("]]>", begin), document.size());
      add_text(document.substr(begin, end - begin));
      at = std::min(document.size(), end + 3);
      continue;
    }
    at = markup_construct_end(document, open);
    const std::string_view tag = document.substr(open + 1, at - open - 1);
    if (!tag.empty() && tag.front() != '/' && tag.front() != '!' && tag.front() != '?')
      add_shown_attributes(*this, tag);
  }
}

std::vector<char32_t> book_characters::code_points() const {
  std::vector<char32_t> all;
  for (std::size_t word = 0; word < bits.size(); ++word) {
    // Each round takes the lowest set bit and clears it: 1010 gives 1, then 3. That makes the
    // result ascending, with one round per character present.
    for (std::uint64_t rest = bits[word]; rest != 0; rest &= rest - 1)
      all.push_back(static_cast<char32_t>(word * 64 + std::countr_zero(rest)));
  }
  return all;
}

}  // namespace qorel
