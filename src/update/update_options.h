#pragma once
// How an update was asked for: which front end, with which User-Agent, the program's folders and
// the endpoints.

#include <optional>
#include <string>

#include "modes/download_request.h"

namespace qorel {

// The menu's single update and its batches ask about a book changed since its last update; the
// command line asks nothing and leaves such a book as it is. They also differ in a few texts.
enum class update_kind { single, batch, unattended };

struct update_options {
  update_kind kind = update_kind::single;
  std::optional<std::string> user_agent;
  program_folders folders;
  endpoints site;
  // A conversion the command line named (`--convert`): a book in another one is not updated.
  std::optional<std::string> convert;
  // The last chapters the book holds, fetched again so that those the site has revised are
  // replaced (0: none, only the new chapters).
  std::size_t recheck = 0;
};

}  // namespace qorel
