#pragma once
// HTML as the site's pages need it: libxml2's lenient HTML parser reporting the page as a
// stream of parsing events, building no tree, so that a large page stays quick.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorel {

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
