/*
 * Streams HTML through libxml2's event parser to a handler object and offers lookups on a start
 * tag's attributes. A context on the stack travels through the C callbacks as user data and leads
 * them to the handler. An exception from the handler is stored there, the parser is stopped, and
 * the exception is thrown again once the parser has been freed. No document tree is built.
 */
#include "site/html.h"

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <climits>
#include <cstring>
#include <exception>

namespace qorel {
namespace {

// Compares without measuring `name` first: most names differ in their first bytes.
bool same_name(const xmlChar* name, std::string_view tag) {
  const char* text = reinterpret_cast<const char*>(name);
  // When the first bytes match, the name is at least that long, so reading the byte behind them
  // goes no further than its terminator. That byte tells "a" from "abbr".
  return std::strncmp(text, tag.data(), tag.size()) == 0 && text[tag.size()] == '\0';
}

// The input is taken as UTF-8, so a charset declared in the document must not change the decoding.
constexpr int parse_options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                              HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC;

// libxml2 takes an int length; larger texts are cut (the HTTP layer bounds bodies far below).
int length_for_libxml(std::string_view text) {
  return static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
}

bool class_list_has(std::string_view classes, std::string_view class_name) {
  constexpr std::string_view blanks = " \t\n\r\f";
  std::size_t at = 0;
  while ((at = classes.find_first_not_of(blanks, at)) != std::string_view::npos) {
    std::size_t end = std::min(classes.find_first_of(blanks, at), classes.size());
    // Whole names are compared, so "note" is not found in "note-big".
    if (classes.substr(at, end - at) == class_name) return true;
    at = end;
  }
  return false;
}

// Carries the handler and a failure through libxml2's C callbacks.
struct event_context {
  html_events* events;
  xmlParserCtxtPtr parser;
  std::exception_ptr failure;
};

template <typename Call>
void forward(void* data, Call&& call) {
  auto* context = static_cast<event_context*>(data);
  // After a failure the handler gets no more events, and the first exception is kept.
  if (context->failure) return;
  try {
    call(*context->events);
  } catch (...) {
    context->failure = std::current_exception();
    xmlStopParser(context->parser);
  }
}

void on_start(void* data, const xmlChar* name, const xmlChar** attributes) {
  forward(data, [&](html_events& events) {
    events.start(reinterpret_cast<const char*>(name), html_attributes(attributes));
  });
}

void on_end(void* data, const xmlChar* name) {
  forward(data, [&](html_events& events) { events.end(reinterpret_cast<const char*>(name)); });
}

// libxml2 may deliver one text in several pieces, so a handler that needs it whole has to join
// them.
void on_text(void* data, const xmlChar* text, int length) {
  forward(data, [&](html_events& events) {
    events.text({reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)});
  });
}

}  // namespace

std::optional<std::string_view> html_attributes::get(std::string_view name) const {
  if (pairs_ == nullptr) return std::nullopt;
  for (const unsigned char* const* pair = pairs_; pair[0] != nullptr; pair += 2) {
    if (!same_name(pair[0], name)) continue;
    // An attribute without a value gives an empty view, unlike a missing one, which gives nothing.
    return pair[1] == nullptr ? std::string_view() : reinterpret_cast<const char*>(pair[1]);
  }
  return std::nullopt;
}

bool html_attributes::has_class(std::string_view class_name) const {
  auto classes = get("class");
  return classes && class_list_has(*classes, class_name);
}

void parse_html(std::string_view utf8, html_events& events) {
  htmlParserCtxtPtr parser = htmlCreateMemoryParserCtxt(utf8.data(), length_for_libxml(utf8));
  if (parser == nullptr) return;  // nothing to parse
  htmlCtxtUseOptions(parser, parse_options);
  xmlSwitchEncoding(parser, XML_CHAR_ENCODING_UTF8);

  htmlSAXHandler handler{};
  handler.startElement = on_start;
  handler.endElement = on_end;
  handler.characters = on_text;
  handler.cdataBlock = on_text;  // the text of script and style elements
  event_context context{&events, parser, nullptr};
  auto* own_handler = parser->sax;
  parser->sax = &handler;
  parser->userData = &context;
  htmlParseDocument(parser);
  // Freeing the parser also frees the handler table it holds, so its own must be back in place by
  // then; the other one lives on this stack.
  parser->sax = own_handler;
  parser->userData = nullptr;
  htmlFreeParserCtxt(parser);
  if (context.failure) std::rethrow_exception(context.failure);
}

}  // namespace qorel
