#pragma once
// The project's own addresses that the program shows but never fetches: in the preamble of every
// text book and on the about screen. Built in at configure time (CMake cache variables, see
// README), like the endpoints; a build without them shows the placeholders on ".example".

#include <string_view>

namespace qorel {

struct project_links {
  std::string_view source_repository;  // the program's source repository
  std::string_view mirror_repository;  // a second copy of it
  std::string_view contact_mail;       // the developers' mail address
  std::string_view userscript_page;    // the user script the program grew from
  std::string_view video_channel;      // the author's video channel
};

const project_links& built_in_project_links();

}  // namespace qorel
