#pragma once
// Small text operations the site client and the download modes share.

#include <string>
#include <string_view>

#include "platform/system.h"

namespace qorel {

// Which file system's naming rules `rename` follows.
enum class file_name_rules { posix, windows };

// The rules of the platform the program runs on.
inline constexpr file_name_rules platform_file_name_rules =
    windows_system ? file_name_rules::windows : file_name_rules::posix;

// `name` made usable as one file or folder name. The eight characters / : * ? " < > | become
// look-alikes (／ ： ＊ ？ “ ＜ ＞ ｜). Beyond that a title never names another folder: control
// characters are dropped (after invalid UTF-8 became U+FFFD), and an empty name, "." or ".."
// gets a leading "_" ("_", "_.", "_.."). Under the Windows rules the backslash becomes "＼",
// device names (CON, NUL, COM1, ...) get a leading "_" and a name ending in a dot or blank gets
// a trailing "_". Applying it twice changes nothing more.
std::string rename(std::string_view name, file_name_rules rules = platform_file_name_rules);

// `text` without the markup the site's chapters leave after the simple tags are gone:
// <p class="...">, <!--?xml ...>, <link .../>, <meta .../>, <h1 ...>, <br/>, <!DOCTYPE html ...>,
// <span ...>, <html ...>, each only when its end stands on the same line.
std::string fix_publisher(std::string_view text);

// Where the asset `relative_path` (a bare file name such as "stylesheet.css") is read from: the
// first folder holding the style sheets of `assets` beside the executable, `../share/qorel` from
// the executable's folder and the configured install folder; otherwise the folder "assets" of the
// current working folder. Absolute; the file itself is not checked.
std::string asset_path(std::string_view relative_path);

}  // namespace qorel
