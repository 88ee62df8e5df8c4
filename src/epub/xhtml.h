#pragma once
// Well-formed XHTML from text and from the site's chapter markup, for the pages of EPUB books.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorel {

// `text` as XML character data, safe in element content and in quoted attribute values:
// "&", "<", ">" and '"' escaped; characters that XML forbids (controls other than tab, line
// feed and carriage return, U+007F to U+009F, U+FFFE, U+FFFF) dropped; invalid UTF-8 becomes
// U+FFFD.
std::string escape_xml_text(std::string_view text);

// Where the markup construct that starts with '<' at `text[at]` (a tag, a comment, a processing
// instruction) ends, one past its last character; the end of `text` when it is not closed. A '>'
// inside a quoted attribute value does not end a tag.
std::size_t markup_construct_end(std::string_view text, std::size_t at);

// `text` with invalid UTF-8 replaced and XML-forbidden characters dropped, but not escaped: for
// XML writers that escape by themselves.
std::string xml_safe_text(std::string_view text);

// A value usable as an XML id: a name without colon (ASCII letters, digits, "-", "_", "." and
// any non-ASCII character; not starting with a digit, "-" or ".").
bool is_xml_id(std::string_view s);

// Sloppy HTML from the site (a fragment of body content) as well-formed XHTML body content.
// Text and the structure of ordinary elements (paragraphs, line breaks, emphasis, lists,
// tables, links, headings) are kept; active content is dropped: script, style, iframe,
// object, embed, forms and the like with what they hold, event-handler and style attributes,
// "javascript:"-style URLs, and images from outside the book. Elements unknown to HTML are
// replaced by their content; comments are dropped. Never fails: any input gives some output.
std::string to_xhtml_fragment(std::string_view html);

// Where an image of the markup comes from in the book: given its `src` as written, the `src` it
// gets in the book, or nothing when the image cannot be had.
using image_source = std::function<std::optional<std::string>(const std::string& src)>;

// Where a link of the markup leads: given its `href` as written (a reference without scheme that
// is not a bare "#fragment"), the absolute address it gets, e.g. resolved against the address
// of the page on the site that the markup comes from.
using link_resolver = std::function<std::string(const std::string& href)>;

// How the markup's images and links are placed in the book.
struct fragment_sources {
  image_source images;  // empty: images inside the book kept, others dropped
  link_resolver links;  // empty: a relative link, which would point into the book, keeps its
                        // text without the link
};

// `to_xhtml_fragment`, with every image (inside the book or not) put where `images` says. An
// image that `images` cannot give leaves its alt text in its place, or "[插图]" when it has none.
std::string to_xhtml_fragment(std::string_view html, const image_source& images);

// `to_xhtml_fragment` with images and relative links placed by `sources`. In every form:
// - A link to a "#fragment" that the markup does not hold keeps its text without the link.
// - A paragraph whose text starts with its own indent (a run of "　" or no-break spaces) gets
//   the class `own_indent_class`, so that the style sheet adds none on top.
// - A picture that stands alone on its line (no text beside it in its paragraph, between line
//   breaks), or that is wider than `wide_picture_width` pixels by its `width` attribute, gets the
//   class `block_picture_class`: the style sheet shows it as a block; every other picture stays
//   in its sentence.
// The classes are added to those the site gave, once; markup written here comes out unchanged.
std::string to_xhtml_fragment(std::string_view html, const fragment_sources& sources);

inline constexpr std::string_view own_indent_class = "qorel-own-indent";
inline constexpr std::string_view block_picture_class = "qorel-block-picture";
inline constexpr int wide_picture_width = 320;

// The pictures of well-formed XHTML markup (as written here): how many, and how many of them
// have a text alternative (an `alt` that is not blank).
struct picture_tally {
  std::size_t pictures = 0;
  std::size_t described = 0;
  void add(std::string_view markup);
  bool all_described() const { return described == pictures; }
};

// A complete XHTML page of a book: XML declaration, doctype, `html` with the EPUB namespaces
// and `lang`/`xml:lang`, a head with the title and the style sheet links, then the body, whose
// start tag is written exactly "<body>" and whose content is `body_markup` as given (it must
// already be well-formed XHTML, e.g. from `to_xhtml_fragment` or `escape_xml_text`).
struct xhtml_page {
  std::string title;  // plain text; escaped here
  std::string language = "zh-CN";
  std::vector<std::string> stylesheet_hrefs;  // relative to the page
  std::string body_markup;
};
std::string xhtml_document(const xhtml_page& page);

}  // namespace qorel
