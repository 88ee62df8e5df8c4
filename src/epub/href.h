#pragma once
// Paths inside an EPUB container and the hrefs that point at them. A path is "/" separated,
// relative to the container root or to a document, and never climbs above the root.

#include <optional>
#include <string>
#include <string_view>

namespace qorel {

// A file name as an href: bytes that may not stand in a URL path (space, "%", "#", "?",
// non-ASCII, ...) percent-encoded; "/" kept.
std::string encode_href_path(std::string_view path);

// The path part of an href (query and fragment cut off), percent-decoded.
std::string decode_href_path(std::string_view href);

// `relative` resolved against the folder `base_folder` (empty for the root, else ending without
// "/"), with "." and ".." segments removed; nothing when the result would leave the root, is
// absolute, or is empty.
std::optional<std::string> resolve_path(std::string_view base_folder, std::string_view relative);

// The folder part of a path: "EPUB/text/a.xhtml" -> "EPUB/text", "a.xhtml" -> "".
std::string_view parent_folder(std::string_view path);

// An href that, placed in the document `from_path`, points at `target` (both relative to the
// same folder; `target` may carry "#fragment" or "?query", kept as written).
std::string href_between(std::string_view from_path, std::string_view target);

}  // namespace qorel
