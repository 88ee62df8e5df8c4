#pragma once
// Pictures as a book stores them: only the core image types of EPUB (JPEG, PNG, GIF), at most
// `max_picture_side` pixels on the long side, and only pictures that decode whole. Readers that
// follow EPUB 3.2 refuse or hide anything else, a huge picture costs a phone its memory, and a
// cut-off one shows as a grey block.

#include <optional>
#include <string>
#include <string_view>

#include "epub/image_kind.h"

namespace qorel {

inline constexpr int max_picture_side = 2048;

// Pictures whose decoded size exceeds this are refused before anything is allocated for
// them, whatever their header claims (a hostile 60000 x 60000 header would ask for gigabytes).
inline constexpr long long max_picture_pixels = 64LL << 20;

struct book_picture {
  std::string bytes;
  image_kind kind;  // JPEG, PNG or GIF
};

// The picture `bytes` hold, as a book stores it:
// - a JPEG, PNG or GIF that decodes whole and fits is kept byte for byte;
// - a larger JPEG or PNG is scaled down to `max_picture_side` on its long side by area
//   averaging (each new pixel the mean of the area it covers; colours weighted by opacity) and
//   written again in its own type (a JPEG keeps its Exif and colour profile);
// - a WebP picture becomes a PNG when it is lossless or has transparency, else a JPEG;
// - a GIF is only checked to be whole: the build has no GIF decoder to scale one.
// Nothing for bytes that are no picture, a picture that does not decode whole (cut off,
// damaged), an animated WebP, or one larger than `max_picture_pixels`.
std::optional<book_picture> book_picture_of(std::string_view bytes);

}  // namespace qorel
