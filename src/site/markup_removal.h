#pragma once
// The removals that turn a chapter's markup into text, as plain scans. Each keeps exactly the
// meaning of a regular expression matched in UTF mode with Unicode classes ("." any character
// but LF, "\w" a Unicode letter, digit or underscore), replaced globally from left to right.

#include <optional>
#include <string>
#include <string_view>

namespace qorel {

// `text` without every match of "</?\w+>". Nothing when a tag name holds a non-ASCII character,
// whose word class the caller must leave to a Unicode-aware matcher.
std::optional<std::string> remove_simple_tags(std::string_view text);

// `text` without every match of `start` (plain text, no LF) followed by the fewest characters
// (no LF) up to and including the first `end` (plain text), as "start.*?end" does.
std::string remove_spans(std::string_view text, std::string_view start, std::string_view end);

}  // namespace qorel
