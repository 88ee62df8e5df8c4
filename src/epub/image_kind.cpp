/*
 * Tells image formats apart by comparing leading bytes with fixed signatures; input shorter than a
 * signature matches none.
 */
#include "epub/image_kind.h"

namespace qorel {

std::optional<image_kind> image_kind_of(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (bytes.starts_with("\xFF\xD8\xFF"sv)) return image_kind{"image/jpeg", ".jpg"};
  if (bytes.starts_with("\x89PNG\r\n\x1A\n"sv)) return image_kind{"image/png", ".png"};
  if (bytes.starts_with("GIF87a"sv) || bytes.starts_with("GIF89a"sv))
    return image_kind{"image/gif", ".gif"};
  // RIFF holds other formats too, so bytes 8 to 11 decide.
  if (bytes.size() >= 12 && bytes.starts_with("RIFF"sv) && bytes.substr(8, 4) == "WEBP"sv)
    return image_kind{"image/webp", ".webp"};
  return std::nullopt;
}

}  // namespace qorel
