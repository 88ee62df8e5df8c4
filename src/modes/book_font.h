#pragma once
// The complete font every EPUB book takes its font from: the SC face of Noto Sans CJK (SIL Open
// Font License 1.1). A book embeds a subset of it holding the characters the book shows.

#include <string>
#include <string_view>

namespace qorel {

inline constexpr std::string_view book_font_face_name = "NotoSansCJKsc-Regular";
// The face on its own, as the Windows zip carries it in `assets`.
inline constexpr std::string_view book_font_file_name = "NotoSansCJKsc-Regular.otf";

// The file holding the face: `assets/NotoSansCJKsc-Regular.otf` beside the executable (the
// Windows zip), then in the assets folder that `asset_path` finds, then the font collection of
// the system's fonts-noto-cjk the build was configured with. Throws `file_error` naming the
// last place looked in when none holds it.
std::string book_font_source();

}  // namespace qorel
