/*
 * Turns plain text and loose HTML into markup for XHTML pages. HTML is cleaned of bad bytes,
 * wrapped in a body and parsed by libxml2; `fragment_writer` then walks the tree and writes fresh
 * tags, guided by the element lists and `keep_attribute`, so an element or attribute they do not
 * name is not copied. Text and attribute values pass through `append_xml_text`, which also serves
 * the plain text functions. `xhtml_document` puts finished body markup into a page and escapes the
 * other values it is given. The writer's state lasts for one fragment.
 */
#include "epub/xhtml.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>

#include "encoding/utf8.h"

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

// Expects lower-case names. What no rule names is refused, which is how "style" and the "on..."
// handlers disappear. The "id" attribute is not decided here, because it needs the set of ids
// already used.
bool keep_attribute(std::string_view element, std::string_view name, std::string_view value) {
  if (name == "class" || name == "title") return true;
  if (is_data_attribute(name)) return true;
  if (element == "a" && name == "href") return safe_link(value);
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

// Walks the parsed tree depth first and appends to `out`. Use a new writer for each fragment,
// since `ids` and `inline_depth` carry over from node to node.
struct fragment_writer {
  const image_source* images = nullptr;  // null: images inside the book kept, others dropped
  std::string out;
  // The ids written so far; a repeated one is left out, because ids must be unique in a document.
  // Uniqueness is known only within this fragment.
  std::set<std::string> ids;
  // A count and not a flag: in a span inside a paragraph it is 2, and closing the span brings it
  // back to 1, so the paragraph's limit still holds.
  int inline_depth = 0;  // open elements that allow only inline content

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
    // Tested before the lists below, since those would keep the content: the text of a script must
    // not turn up as page text.
    if (kDroppedElements.contains(name)) return;
    if (kDroppedEmptyElements.contains(name) || !kKeptElements.contains(name) ||
        (inline_depth > 0 && kBlockElements.contains(name))) {
      // The tag goes but its content stays: a div holding "b" inside a span holding "a" comes out
      // as "<span>ab</span>".
      if (name != "hr") write_children(node);
      return;
    }
    std::optional<std::string> image_src;
    if (name == "img") {
      // Without an image source, an image from outside the book vanishes with its alt text; with
      // one, `images` is asked about each image, local or not.
      if (images == nullptr && !local_image(attribute_of(node, "src"))) return;
      if (images != nullptr) {
        image_src = (*images)(attribute_of(node, "src"));
        if (!image_src) {
          std::string alt = attribute_of(node, "alt");
          // The text takes the place of the whole tag, so it is escaped as ordinary content. An
          // alt of nothing but blanks counts as missing.
          append_xml_text(out, blank(alt) ? kImagePlaceholder : std::string_view(alt), true);
          return;
        }
      }
    }

    out += '<';
    out += name;
    bool has_alt = false;
    for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
      std::string attribute_name(name_of(attribute->name));
      std::transform(attribute_name.begin(), attribute_name.end(), attribute_name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      std::string value = attribute_value(attribute);
      // Replaced before the check below, so the new `src` must itself pass `local_image`: an
      // answer with a scheme would be dropped and the image left without `src`.
      if (image_src && attribute_name == "src") value = *image_src;
      // The validity test comes first, so only ids that are really written enter the set. The
      // first element with an id keeps it, and later ones lose only the attribute.
      bool keep = attribute_name == "id" ? is_xml_id(value) && ids.insert(value).second
                                         : keep_attribute(name, attribute_name, value);
      if (!keep) continue;
      has_alt = has_alt || attribute_name == "alt";
      out += ' ';
      out += attribute_name;
      out += "=\"";
      append_xml_text(out, value, true);
      out += '"';
    }
    // XHTML content checkers expect an `alt` on images; an empty one marks the image as having no
    // text equivalent.
    if (name == "img" && !has_alt) out += " alt=\"\"";
    if (kVoidElements.contains(name)) {
      out += "/>";
      return;
    }
    out += '>';
    bool inline_only = kInlineOnlyElements.contains(name);
    // The bool adds 0 or 1, and the same value is taken off after the children, so the depth
    // balances for each element.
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

// The null pointer becomes an empty `image_source`, which the other overload reads as having no
// source.
std::string to_xhtml_fragment(std::string_view html) { return to_xhtml_fragment(html, nullptr); }

std::string to_xhtml_fragment(std::string_view html, const image_source& images) {
  // Clean UTF-8 first: on a bad byte libxml2 would switch the rest of the input to Latin-1.
  std::string document = "<html><body>";
  // Not escaped, because the parser still has to see the tags. The wrapper gives `find_body` a
  // body even when the fragment is bare text.
  append_xml_text(document, html, false);
  document += "</body></html>";

  // The deleter frees the tree on every return path. The options keep libxml2 from printing
  // messages about loose markup and from using the network.
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
      htmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, "UTF-8",
                     HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET),
      &xmlFreeDoc);
  // With no tree to walk, the input is shown as escaped text, tags included, rather than lost.
  if (!doc) return escape_xml_text(html);
  xmlNodePtr body = find_body(xmlDocGetRootElement(doc.get()));
  if (!body) return {};
  fragment_writer writer;
  // The pointer stays null for an empty function, since calling one would throw. It refers to the
  // caller's object, which outlives the local writer.
  if (images) writer.images = &images;
  writer.out.reserve(html.size() + html.size() / 8);
  writer.write_children(body);
  // A member is not moved on return by itself, so without the move the whole text would be copied.
  return std::move(writer.out);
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

}  // namespace qorel
