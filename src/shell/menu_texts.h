#pragma once
// The fixed texts of the main menu: the notice under the banner and the about screen.

#include <string>
#include <string_view>

namespace qorel {

// Printed under the banner; ends with a line break.
extern const std::string_view usage_notice;
// The about screen (menu item 6); the agreement address is appended by `about_text`.
std::string about_text();

}  // namespace qorel
