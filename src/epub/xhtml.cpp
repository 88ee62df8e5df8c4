#include "epub/xhtml.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <set>
#include <utility>

#include "encoding/utf8.h"
#include "epub/href.h"

namespace qorel {
namespace {

// XML 1.0 itself would admit U+007F to U+009F; they are left out here as well.
bool allowed_in_xml(char32_t c) {
  if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
  if (c >= 0x7f && c <= 0x9f) return false;
  return c != 0xfffe && c != 0xffff;
}

// Appends `text` with invalid UTF-8 replaced, XML-forbidden characters dropped and, when
// `escape` is set, the markup characters escaped.
void append_xml_text(std::string& out, std::string_view text, bool escape) {
  while (!text.empty()) {
    // The loop moves on by `step.length`, so each step, valid or not, has to consume at least one
    // byte. An invalid step puts out one replacement character.
    const utf8::step step = utf8::decode(text, 0);
    const char32_t c = step.code_point;
    if (!step.valid) {
      out += utf8::replacement_character;
    } else if (allowed_in_xml(c)) {
      if (escape && c == '&') {
        out += "&amp;";
      } else if (escape && c == '<') {
        out += "&lt;";
      } else if (escape && c == '>') {
        out += "&gt;";
      } else if (escape && c == '"') {
        out += "&quot;";
      } else {
        out.append(text.data(), step.length);
      }
    }
    text.remove_prefix(step.length);
  }
}

// Elements written back as they are (with the attributes below). Elements not listed here
// and not dropped are replaced by their content.
const std::set<std::string_view> kKeptElements = {
    "a",          "abbr",  "address", "article", "aside", "b",    "bdi",        "bdo",
    "blockquote", "br",    "caption", "cite",    "code",  "col",  "colgroup",   "dd",
    "del",        "dfn",   "div",     "dl",      "dt",    "em",   "figcaption", "figure",
    "footer",     "h1",    "h2",      "h3",      "h4",    "h5",   "h6",         "header",
    "hr",         "i",     "img",     "ins",     "kbd",   "li",   "mark",       "ol",
    "p",          "pre",   "q",       "rp",      "rt",    "ruby", "s",          "samp",
    "section",    "small", "span",    "strong",  "sub",   "sup",  "table",      "tbody",
    "td",         "tfoot", "th",      "thead",   "tr",    "u",    "ul",         "var",
    "wbr"};

// Active content and head matter: dropped together with everything inside.
const std::set<std::string_view> kDroppedElements = {
    "applet", "audio",   "button",   "canvas",   "frame",  "frameset", "head",   "iframe",
    "math",   "noembed", "noframes", "noscript", "object", "option",   "script", "select",
    "style",  "svg",     "template", "textarea", "title",  "video"};

// Elements that are empty in HTML but that the parser may wrap around the text after them:
// dropped, while what they hold is kept.
const std::set<std::string_view> kDroppedEmptyElements = {
    "area", "base", "embed", "input", "keygen", "link", "meta", "param", "source", "track"};

// Written as "<br/>" with no end tag; children that the parser may have hung on them are not
// written.
const std::set<std::string_view> kVoidElements = {"br", "col", "hr", "img", "wbr"};

// Elements whose content may only be text and inline elements, and the block elements that
// therefore may not stand inside them. A block met there gives way to its content (the
// parser nests them like that when a paragraph is left open, e.g. "<p>a<p>b" inside a span).
const std::set<std::string_view> kInlineOnlyElements = {
    "a",  "abbr", "b",  "bdi",  "bdo",   "cite", "code",   "dfn", "em",  "h1", "h2",
    "h3", "h4",   "h5", "h6",   "i",     "kbd",  "mark",   "p",   "pre", "q",  "rp",
    "rt", "ruby", "s",  "samp", "small", "span", "strong", "sub", "sup", "u",  "var"};
const std::set<std::string_view> kBlockElements = {
    "address", "article", "aside", "blockquote", "caption",    "col",     "colgroup",
    "dd",      "div",     "dl",    "dt",         "figcaption", "figure",  "footer",
    "h1",      "h2",      "h3",    "h4",         "h5",         "h6",      "header",
    "hr",      "li",      "ol",    "p",          "pre",        "section", "table",
    "tbody",   "td",      "tfoot", "th",         "thead",      "tr",      "ul"};

// Where a picture is judged to stand on a line of its own: the nearest of these around it.
bool is_block_name(std::string_view name) {
  return name == "body" || kBlockElements.contains(name);
}

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Expects a lower-case name. The bare prefix "data-" is refused, and so is a colon, which XML
// would read as a namespace prefix.
bool is_data_attribute(std::string_view name) {
  if (name.size() <= 5 || name.substr(0, 5) != "data-") return false;
  return std::all_of(name.begin() + 5, name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
  });
}

// The scheme of a URL as a browser reads it (blanks and controls inside ignored), lower case;
// empty for a relative reference.
std::string url_scheme(std::string_view url) {
  // Everything up to the space is removed first, so "Java\nscript:x" yields "javascript" and
  // cannot pass as a relative reference.
  std::string squeezed;
  for (char c : url) {
    if (static_cast<unsigned char>(c) > 0x20) squeezed += c;
  }
  size_t colon = squeezed.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  std::string scheme = squeezed.substr(0, colon);
  for (char& c : scheme) {
    // A character that no scheme may hold means that the colon belongs to a path: "a/b:c" has no
    // scheme and is relative.
    if (!(is_ascii_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) {
      return {};
    }
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return scheme;
}

// A list of accepted schemes, so an unknown one is refused along with "javascript" and "data".
bool safe_link(std::string_view url) {
  std::string scheme = url_scheme(url);
  return scheme.empty() || scheme == "http" || scheme == "https" || scheme == "mailto";
}

// An image inside the book: no scheme and not protocol-relative. EPUB readers must not fetch
// images from the net, and a book referring to one is invalid.
bool local_image(std::string_view src) {
  // Leading blanks go first, so that " //host/a.png" is still recognised as protocol-relative. An
  // empty or blank `src` is no image.
  size_t start = src.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  src.remove_prefix(start);
  return url_scheme(src).empty() && src.substr(0, 2) != "//" && src.substr(0, 2) != "\\\\";
}

bool keep_attribute(std::string_view element, std::string_view name, std::string_view value) {
  if (name == "class" || name == "title") return true;
  if (is_data_attribute(name)) return true;
  if (element == "a" && name == "href") return safe_link(value);  // placed by `link_href`
  if (element == "img") {
    if (name == "alt") return true;
    if (name == "src") return local_image(value);
    if (name == "width" || name == "height") return is_decimal_digits(value);
  }
  if ((element == "td" || element == "th") && (name == "colspan" || name == "rowspan")) {
    return is_decimal_digits(value);
  }
  if (element == "ol" && name == "start") return is_decimal_digits(value);
  return false;
}

// Also used for text content. The view points into the libxml2 tree and is valid only while the
// document lives.
std::string_view name_of(const xmlChar* name) {
  return name ? std::string_view(reinterpret_cast<const char*>(name)) : std::string_view{};
}

std::string attribute_value(xmlAttrPtr attribute) {
  // The last argument asks for entity references to be replaced by their text; `append_xml_text`
  // escapes the value again on output. An attribute without a value gives an empty string.
  xmlChar* raw = xmlNodeListGetString(attribute->doc, attribute->children, 1);
  std::string value = raw ? reinterpret_cast<const char*>(raw) : "";
  xmlFree(raw);
  return value;
}

// Stands for an image that could not be had and has no alt text.
constexpr std::string_view kImagePlaceholder = "[插图]";

bool blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

std::string_view trimmed(std::string_view text) {
  size_t start = text.find_first_not_of(" \t\r\n\f");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t\r\n\f") - start + 1);
}

std::string lower_name(xmlNodePtr node) {
  std::string name(name_of(node->name));
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

// Spaces that lay text out as they stand (HTML collapses only the ASCII ones): the site's own
// paragraph indent.
bool layout_space(char32_t c) { return c == 0x3000 || c == 0x00a0 || c == 0x2003; }

// What the text holds besides blanks of any kind: a picture beside it shares its line.
bool only_spaces(std::string_view text) {
  while (!text.empty()) {
    const utf8::step step = utf8::decode(text, 0);
    const char32_t c = step.code_point;
    if (!(c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || layout_space(c)))
      return false;
    text.remove_prefix(step.length);
  }
  return true;
}

// Whether the first text of `node` (ASCII blanks skipped) begins with the site's own indent.
// Nothing when `node` holds no text; pictures and line breaks before any text end the search.
std::optional<bool> starts_with_indent(xmlNodePtr node) {
  for (xmlNodePtr child = node->children; child; child = child->next) {
    if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
      std::string_view text = name_of(child->content);
      size_t start = text.find_first_not_of(" \t\r\n\f");
      if (start == std::string_view::npos) continue;
      return layout_space(utf8::decode(text, start).code_point);
    }
    if (child->type != XML_ELEMENT_NODE) continue;
    const std::string name = lower_name(child);
    if (kDroppedElements.contains(name)) continue;
    if (name == "img" || name == "br") return false;
    if (std::optional<bool> inner = starts_with_indent(child)) return inner;
  }
  return std::nullopt;
}

// The text, pictures and line breaks (as null) of `node` in document order, a block inside it
// counting as a line break.
void collect_line_parts(xmlNodePtr node, std::vector<xmlNodePtr>& parts) {
  for (xmlNodePtr child = node->children; child; child = child->next) {
    if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
      parts.push_back(child);
      continue;
    }
    if (child->type != XML_ELEMENT_NODE) continue;
    const std::string name = lower_name(child);
    if (kDroppedElements.contains(name)) continue;
    if (name == "br" || is_block_name(name)) {
      parts.push_back(nullptr);
    } else if (name == "img") {
      parts.push_back(child);
    } else {
      collect_line_parts(child, parts);
    }
  }
}

// The pictures of `block` that have their line to themselves: no other picture and no text
// between the line breaks around them. Blocks inside it count as line breaks and are judged on
// their own, so every node is looked at once.
void add_lone_pictures(xmlNodePtr block, std::set<xmlNodePtr>& alone) {
  std::vector<xmlNodePtr> parts;
  collect_line_parts(block, parts);
  parts.push_back(nullptr);
  xmlNodePtr picture = nullptr;
  bool shared = false;  // the line holds text or a second picture
  for (xmlNodePtr part : parts) {
    if (part == nullptr) {
      if (picture && !shared) alone.insert(picture);
      picture = nullptr;
      shared = false;
    } else if (part->type == XML_ELEMENT_NODE) {
      shared = shared || picture != nullptr;
      picture = part;
    } else if (!only_spaces(name_of(part->content))) {
      shared = true;
    }
  }
}

bool wider_than_text(std::string_view width) {
  int pixels = 0;
  const auto [end, error] = std::from_chars(width.data(), width.data() + width.size(), pixels);
  if (error == std::errc::result_out_of_range) return true;
  return error == std::errc{} && end == width.data() + width.size() && pixels >= wide_picture_width;
}

using attribute_list = std::vector<std::pair<std::string, std::string>>;

void add_class(attribute_list& attributes, std::string_view class_name) {
  for (auto& [name, value] : attributes) {
    if (name != "class") continue;
    std::string_view rest = value;
    while (!rest.empty()) {
      size_t start = rest.find_first_not_of(" \t\r\n\f");
      if (start == std::string_view::npos) break;
      rest.remove_prefix(start);
      size_t end = std::min(rest.size(), rest.find_first_of(" \t\r\n\f"));
      if (rest.substr(0, end) == class_name) return;
      rest.remove_prefix(end);
    }
    value += value.empty() ? "" : " ";
    value += class_name;
    return;
  }
  attributes.emplace_back("class", class_name);
}

const std::string* attribute_value_of(const attribute_list& attributes, std::string_view name) {
  for (const auto& [key, value] : attributes)
    if (key == name) return &value;
  return nullptr;
}

struct fragment_writer {
  const image_source* images = nullptr;  // null: images inside the book kept, others dropped
  const link_resolver* links = nullptr;  // null: relative links lose their href
  std::string out;
  std::set<std::string> ids;
  int inline_depth = 0;  // open elements that allow only inline content
  // A written href to a "#fragment": where it stands in `out` (the attribute with its leading
  // space), and the id it names. Ids may come after the link, so they are checked at the end.
  struct fragment_link {
    size_t start;
    size_t length;
    std::string id;
  };
  std::vector<fragment_link> fragment_links;
  std::set<xmlNodePtr> judged_blocks;  // blocks whose pictures have been judged
  std::set<xmlNodePtr> lone_pictures;

  bool stands_alone(xmlNodePtr img) {
    xmlNodePtr block = img->parent;
    while (block && block->type == XML_ELEMENT_NODE && !is_block_name(lower_name(block)))
      block = block->parent;
    if (!block || block->type != XML_ELEMENT_NODE) return false;
    if (judged_blocks.insert(block).second) add_lone_pictures(block, lone_pictures);
    return lone_pictures.contains(img);
  }

  // The href a link gets in the book, or nothing when it keeps its text without the link.
  std::optional<std::string> link_href(std::string_view written) const {
    std::string_view href = trimmed(written);
    if (!safe_link(href)) return std::nullopt;
    if (!url_scheme(href).empty() || href.starts_with('#')) return std::string(href);
    if (links == nullptr) return std::nullopt;
    return (*links)(std::string(href));
  }

  // Links to fragments the markup does not hold lose their href, in one pass over `out`.
  void drop_dangling_fragment_links() {
    std::string kept;
    size_t copied = 0;
    for (const fragment_link& link : fragment_links) {
      if (ids.contains(link.id) || ids.contains(decode_href_path(link.id))) continue;
      if (kept.empty()) kept.reserve(out.size());
      kept.append(out, copied, link.start - copied);
      copied = link.start + link.length;
    }
    if (copied == 0) return;
    kept.append(out, copied);
    out = std::move(kept);
  }

  void write_children(xmlNodePtr node) {
    for (xmlNodePtr child = node->children; child; child = child->next) write_node(child);
  }

  void write_node(xmlNodePtr node) {
    switch (node->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        if (node->content) append_xml_text(out, name_of(node->content), true);
        return;
      case XML_ELEMENT_NODE:
        write_element(node);
        return;
      default:  // comments, processing instructions, DTD leftovers
        return;
    }
  }

  void write_element(xmlNodePtr node) {
    std::string name(name_of(node->name));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (kDroppedElements.contains(name)) return;
    if (kDroppedEmptyElements.contains(name) || !kKeptElements.contains(name) ||
        (inline_depth > 0 && kBlockElements.contains(name))) {
      if (name != "hr") write_children(node);
      return;
    }
    std::optional<std::string> image_src;
    if (name == "img") {
      if (images == nullptr && !local_image(attribute_of(node, "src"))) return;
      if (images != nullptr) {
        image_src = (*images)(attribute_of(node, "src"));
        if (!image_src) {
          std::string alt = attribute_of(node, "alt");
          append_xml_text(out, blank(alt) ? kImagePlaceholder : std::string_view(alt), true);
          return;
        }
      }
    }

    attribute_list attributes;
    for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
      std::string attribute_name(name_of(attribute->name));
      std::transform(attribute_name.begin(), attribute_name.end(), attribute_name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      std::string value = attribute_value(attribute);
      if (image_src && attribute_name == "src") value = *image_src;
      bool keep = attribute_name == "id" ? is_xml_id(value) && ids.insert(value).second
                                         : keep_attribute(name, attribute_name, value);
      if (keep && name == "a" && attribute_name == "href") {
        std::optional<std::string> href = link_href(value);
        keep = href.has_value();
        if (href) value = std::move(*href);
      }
      if (keep) attributes.emplace_back(std::move(attribute_name), std::move(value));
    }
    if (name == "img") {
      if (!attribute_value_of(attributes, "alt")) attributes.emplace_back("alt", "");
      const std::string* width = attribute_value_of(attributes, "width");
      if (stands_alone(node) || (width && wider_than_text(*width)))
        add_class(attributes, block_picture_class);
    }
    if (name == "p" && starts_with_indent(node).value_or(false))
      add_class(attributes, own_indent_class);

    out += '<';
    out += name;
    for (const auto& [attribute_name, value] : attributes) {
      const size_t start = out.size();
      out += ' ';
      out += attribute_name;
      out += "=\"";
      append_xml_text(out, value, true);
      out += '"';
      if (name == "a" && attribute_name == "href" && value.starts_with('#'))
        fragment_links.push_back({start, out.size() - start, value.substr(1)});
    }
    if (kVoidElements.contains(name)) {
      out += "/>";
      return;
    }
    out += '>';
    bool inline_only = kInlineOnlyElements.contains(name);
    inline_depth += inline_only;
    write_children(node);
    inline_depth -= inline_only;
    out += "</";
    out += name;
    out += '>';
  }

  // A missing attribute and an empty one both give "", so callers cannot tell them apart. The
  // string from libxml2 is a copy that has to be freed here.
  static std::string attribute_of(xmlNodePtr node, const char* name) {
    xmlChar* raw = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string value = raw ? reinterpret_cast<const char*>(raw) : "";
    xmlFree(raw);
    return value;
  }
};

// Searches each node's subtree before its next sibling and returns the first body. A null start
// node simply gives null.
xmlNodePtr find_body(xmlNodePtr node) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (name_of(node->name) == "body") return node;
    if (xmlNodePtr inner = find_body(node->children)) return inner;
  }
  return nullptr;
}

}  // namespace

// Bytes from 0x80 up are accepted without decoding, so the text is expected to be valid UTF-8.
// "p3" passes, while "3p", "-p" and "a:b" do not.
bool is_xml_id(std::string_view s) {
  if (s.empty()) return false;
  auto name_start = [](char c) {
    return is_ascii_alpha(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
  };
  if (!name_start(s.front())) return false;
  return std::all_of(s.begin(), s.end(), [&](char c) {
    return name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  });
}

std::string escape_xml_text(std::string_view text) {
  std::string out;
  // Room for an eighth more than the input, as escapes lengthen it: 800 bytes reserve 900. It is
  // only a starting size, and the string grows if needed.
  out.reserve(text.size() + text.size() / 8);
  append_xml_text(out, text, true);
  return out;
}

std::string xml_safe_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_xml_text(out, text, false);
  return out;
}

std::string to_xhtml_fragment(std::string_view html) {
  return to_xhtml_fragment(html, fragment_sources{});
}

std::string to_xhtml_fragment(std::string_view html, const image_source& images) {
  return to_xhtml_fragment(html, fragment_sources{images, {}});
}

std::string to_xhtml_fragment(std::string_view html, const fragment_sources& sources) {
  // Clean UTF-8 first: on a bad byte libxml2 would switch the rest of the input to Latin-1.
  std::string document = "<html><body>";
  append_xml_text(document, html, false);
  document += "</body></html>";

  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
      htmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, "UTF-8",
                     HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET),
      &xmlFreeDoc);
  if (!doc) return escape_xml_text(html);
  xmlNodePtr body = find_body(xmlDocGetRootElement(doc.get()));
  if (!body) return {};
  fragment_writer writer;
  if (sources.images) writer.images = &sources.images;
  if (sources.links) writer.links = &sources.links;
  writer.out.reserve(html.size() + html.size() / 8);
  writer.write_children(body);
  writer.drop_dangling_fragment_links();
  return std::move(writer.out);
}

void picture_tally::add(std::string_view markup) {
  constexpr std::string_view alt_start = " alt=\"";
  for (size_t at = markup.find("<img"); at != std::string_view::npos;
       at = markup.find("<img", at + 1)) {
    const std::string_view tag = markup.substr(at, markup.find('>', at) - at);
    ++pictures;
    const size_t alt = tag.find(alt_start);
    if (alt == std::string_view::npos) continue;
    const std::string_view value = tag.substr(alt + alt_start.size());
    if (!blank(value.substr(0, value.find('"')))) ++described;
  }
}

// Title, language and style sheet links are escaped here, so pass them raw; a value escaped
// beforehand would show "&amp;amp;" for "&". The body is the one part inserted unchanged.
std::string xhtml_document(const xhtml_page& page) {
  std::string language = escape_xml_text(page.language);
  std::string out =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<!DOCTYPE html>\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
      "lang=\"" +
      language + "\" xml:lang=\"" + language + "\">\n<head>\n<title>";
  out += escape_xml_text(page.title);
  out += "</title>\n";
  for (const std::string& href : page.stylesheet_hrefs) {
    out += "<link href=\"" + escape_xml_text(href) + "\" rel=\"stylesheet\" type=\"text/css\"/>\n";
  }
  out += "</head>\n<body>";
  // The extra 16 bytes are exactly the closing "</body>" and "</html>" with their two line feeds,
  // so the appends below need no further allocation.
  out.reserve(out.size() + page.body_markup.size() + 16);
  out += page.body_markup;
  out += "</body>\n</html>\n";
  return out;
}

std::size_t markup_construct_end(std::string_view text, std::size_t at) {
  const auto past = [&text](std::size_t from, std::string_view closing) {
    const std::size_t found = text.find(closing, from);
    return found == std::string_view::npos ? text.size() : found + closing.size();
  };
  const std::string_view rest = text.substr(at);
  if (rest.starts_with("<!--")) return past(at + 4, "-->");
  if (rest.starts_with("<?")) return past(at + 2, "?>");
  // A tag: a '>' inside a quoted attribute value does not end it.
  char quote = 0;
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return text.size();
}

}  // namespace qorel
