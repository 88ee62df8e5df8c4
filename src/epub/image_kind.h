#pragma once
// What kind of image some bytes are, told by their signature: a server's declared type and a
// file name lie too often (an error page served as "cover.jpg").

#include <optional>
#include <string_view>

namespace qorel {

struct image_kind {
  std::string_view media_type;  // "image/jpeg", "image/png", "image/gif", "image/webp"
  std::string_view extension;   // ".jpg", ".png", ".gif", ".webp"
};

// The kind of the image that `bytes` hold; nothing when they are none of the four kinds that
// EPUB readers must show.
std::optional<image_kind> image_kind_of(std::string_view bytes);

}  // namespace qorel
