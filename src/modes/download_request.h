#pragma once
// What a download is asked to do, made once by the dialogue or the command line and handed to
// the download modes: which book, how to encode it, where to save it, and which front end asked.

#include <optional>
#include <string>
#include <variant>

#include "modes/book_options.h"
#include "platform/files.h"
#include "site/endpoints.h"

namespace qorel {

// A book of the site: its id (digits) and its book page address, made from each other once.
struct book_ref {
  std::string id;
  std::string page_url;
};

// The book `id` on `site`.
book_ref book_ref_for_id(std::string id, const endpoints& site);
// The book whose page is at `page_url`: its id is the digits after "/page/" in the address,
// whatever the origin; else the id the address gives as a reference to `site`.
book_ref book_ref_for_url(std::string page_url, const endpoints& site);

// Where to save: the user picks in a dialog (and may remember the folder for the mode); the
// mode's remembered folder, else its default; or a path given on the command line (a book file,
// or an existing folder that takes the book under its default name).
struct ask_location {};
struct remembered_or_default_location {};
struct given_location {
  fs::path path;
};
using save_target = std::variant<ask_location, remembered_or_default_location, given_location>;

// Who asked for the download. The dialogue lets Ctrl+C end the operation (the program then goes
// back to its menu or ends), and may open pickers; the command line reports Ctrl+C in the book's
// report and never opens a window.
enum class front_end { dialogue, command_line };

struct download_request {
  book_ref book;
  std::string encoding = "utf-8";
  std::optional<std::string> user_agent;
  std::string start_chapter_id = "0";  // "0": from the first chapter
  save_target save = remembered_or_default_location{};
  front_end front = front_end::dialogue;
  endpoints site;  // where the book and its chapters are fetched
  // Applied to every chapter, and recorded with the book for its updates.
  book_options options;
};

// The program's own folders, fixed at start-up and passed down to every job.
struct program_folders {
  fs::path data_folder;   // update records
  fs::path config_path;   // remembered save folders
  fs::path store_folder;  // the chapter store; empty: nothing is kept or found
};

}  // namespace qorel
