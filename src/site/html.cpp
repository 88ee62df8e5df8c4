#include "site/html.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <climits>
#include <cstring>

namespace qorel {
namespace {

std::string_view name_of(html_node node) { return reinterpret_cast<const char*>(node->name); }

bool is_element(html_node node, std::string_view tag) {
  return node->type == XML_ELEMENT_NODE && name_of(node) == tag;
}

// Document-order walk below `scope`; stops when `visit` returns true.
template <typename Visit>
void walk(html_node scope, Visit&& visit) {
  if (scope == nullptr) return;
  const xmlNode* node = scope->children;
  while (node != nullptr) {
    if (visit(node)) return;
    if (node->children != nullptr && node->type != XML_ENTITY_REF_NODE) {
      node = node->children;
      continue;
    }
    while (node != nullptr && node->next == nullptr) {
      node = node->parent;
      if (node == scope) return;
    }
    if (node != nullptr) node = node->next;
  }
}

bool matches(html_node node, std::string_view tag, std::string_view class_name) {
  return is_element(node, tag) && (class_name.empty() || has_class(node, class_name));
}

void append_text(html_node node, std::string& out) {
  walk(node, [&out](html_node inner) {
    if ((inner->type == XML_TEXT_NODE || inner->type == XML_CDATA_SECTION_NODE) &&
        inner->content != nullptr) {
      out += reinterpret_cast<const char*>(inner->content);
    }
    return false;
  });
}

}  // namespace

html_document::html_document(std::string_view utf8) {
  // libxml2 takes an int length; larger texts are cut (the HTTP layer bounds bodies far below).
  int length = static_cast<int>(std::min<std::size_t>(utf8.size(), INT_MAX));
  doc_ = htmlReadMemory(utf8.data(), length, nullptr, "UTF-8",
                        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                            HTML_PARSE_NONET | HTML_PARSE_COMPACT);
}

html_document::~html_document() {
  if (doc_ != nullptr) xmlFreeDoc(doc_);
}

html_node html_document::root() const { return reinterpret_cast<html_node>(doc_); }

bool has_class(html_node node, std::string_view class_name) {
  auto value = attribute(node, "class");
  if (!value) return false;
  std::string_view classes = *value;
  constexpr std::string_view blanks = " \t\n\r\f";
  std::size_t at = 0;
  while ((at = classes.find_first_not_of(blanks, at)) != std::string_view::npos) {
    std::size_t end = std::min(classes.find_first_of(blanks, at), classes.size());
    if (classes.substr(at, end - at) == class_name) return true;
    at = end;
  }
  return false;
}

html_node find_first(html_node scope, std::string_view tag, std::string_view class_name) {
  html_node found = nullptr;
  walk(scope, [&](html_node node) {
    if (matches(node, tag, class_name)) found = node;
    return found != nullptr;
  });
  return found;
}

std::vector<html_node> find_all(html_node scope, std::string_view tag,
                                std::string_view class_name) {
  std::vector<html_node> found;
  walk(scope, [&](html_node node) {
    if (matches(node, tag, class_name)) found.push_back(node);
    return false;
  });
  return found;
}

html_node find_first_with_attribute(html_node scope, std::string_view tag, std::string_view name,
                                    std::string_view value) {
  html_node found = nullptr;
  walk(scope, [&](html_node node) {
    if (is_element(node, tag) && attribute(node, name) == value) found = node;
    return found != nullptr;
  });
  return found;
}

std::vector<html_node> child_elements(html_node node, std::string_view tag) {
  std::vector<html_node> children;
  if (node == nullptr) return children;
  for (const xmlNode* child = node->children; child != nullptr; child = child->next)
    if (is_element(child, tag)) children.push_back(child);
  return children;
}

std::string text_of(html_node node) {
  std::string text;
  if (node != nullptr) append_text(node, text);
  return text;
}

std::optional<std::string> attribute(html_node node, std::string_view name) {
  if (node == nullptr || node->type != XML_ELEMENT_NODE) return std::nullopt;
  for (const xmlAttr* attr = node->properties; attr != nullptr; attr = attr->next) {
    if (std::string_view(reinterpret_cast<const char*>(attr->name)) != name) continue;
    std::string value;
    for (const xmlNode* part = attr->children; part != nullptr; part = part->next)
      if (part->content != nullptr) value += reinterpret_cast<const char*>(part->content);
    return value;
  }
  return std::nullopt;
}

}  // namespace qorel
