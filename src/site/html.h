#pragma once
// HTML as the site's pages need it, through libxml2's lenient HTML parser: a document tree with
// searches by tag name, class and attribute, and, for large pages, a stream of parsing events
// that builds no tree. Both see the same elements and the same text.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace qorel {

using html_node = const _xmlNode*;

// A parsed document; owns the tree its nodes point into.
class html_document {
 public:
  // Parses UTF-8 text leniently: broken markup never fails, it just gives a smaller tree.
  explicit html_document(std::string_view utf8);
  ~html_document();
  html_document(const html_document&) = delete;
  html_document& operator=(const html_document&) = delete;

  // The document node; null only when the text held nothing to parse.
  html_node root() const;

 private:
  _xmlDoc* doc_;
};

// True when the class attribute of `node` lists `class_name` among its blank-separated names.
bool has_class(html_node node, std::string_view class_name);

// The first element below `scope` (in document order, `scope` itself excluded) named `tag`
// whose classes include `class_name` (any classes when `class_name` is empty). Null when none.
html_node find_first(html_node scope, std::string_view tag, std::string_view class_name = {});

// Every such element, in document order.
std::vector<html_node> find_all(html_node scope, std::string_view tag,
                                std::string_view class_name = {});

// The first element below `scope` named `tag` whose attribute `name` has exactly `value`.
html_node find_first_with_attribute(html_node scope, std::string_view tag, std::string_view name,
                                    std::string_view value);

// The element children of `node` named `tag`, in order.
std::vector<html_node> child_elements(html_node node, std::string_view tag);

// All text inside `node`, its descendants' included, joined in document order.
std::string text_of(html_node node);

// The value of attribute `name`, or nothing when the element has no such attribute.
std::optional<std::string> attribute(html_node node, std::string_view name);

// The attributes of a start tag, valid during the `html_events::start` call only.
class html_attributes {
 public:
  explicit html_attributes(const unsigned char* const* pairs) : pairs_(pairs) {}
  // The value of `name`; an attribute written without a value gives "".
  std::optional<std::string_view> get(std::string_view name) const;
  // True when the class attribute lists `class_name`.
  bool has_class(std::string_view class_name) const;

 private:
  const unsigned char* const* pairs_;  // name, value, name, value, ..., null
};

// Receives a document as the parser reads it. Start and end come in pairs, also for elements
// the markup leaves open or empty; text arrives in pieces, entities decoded.
class html_events {
 public:
  virtual ~html_events() = default;
  virtual void start(std::string_view tag, const html_attributes& attributes) = 0;
  virtual void end(std::string_view tag) = 0;
  virtual void text(std::string_view piece) = 0;
};

// Parses UTF-8 text leniently and reports it to `events`. An exception thrown by a handler
// stops the parse and is thrown again from here.
void parse_html(std::string_view utf8, html_events& events);

}  // namespace qorel
