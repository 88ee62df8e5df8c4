#pragma once
// The command line beside the dialogue: downloads, updates and searches that ask nothing, for
// scheduled tasks. Without arguments the program is the interactive one.
//
//   qorel download BOOK [--format text|chapters|epub] [--encoding NAME] [--output PATH]
//                       [--from CHAPTER_ID] [--user-agent UA] [--convert NAME]
//   qorel update PATH... [--convert NAME] [--recheck N]
//   qorel check PATH...
//   qorel list PATH...
//   qorel search KEYWORD
//   qorel config [convert NAME]
//   qorel --help | --version
//
// Messages go to standard error; standard output carries one JSON line per book downloaded or
// updated (one line per match for `search`). Exit status: 0 every book complete or unchanged,
// 3 a book written with chapters skipped, 1 a book failed, 2 a usage error, 130 Ctrl+C. `check`
// exits with 10 when a book has new chapters (library_check.h); `check` and `list` write nothing.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "report/book_report.h"
#include "site/endpoints.h"

namespace qorel {

inline constexpr int exit_complete = 0;
inline constexpr int exit_failed = 1;
inline constexpr int exit_usage = 2;
inline constexpr int exit_partial = 3;
inline constexpr int exit_behind = 10;
inline constexpr int exit_interrupted = 130;

enum class command_kind { download, update, check, list, search, config, help, version };

struct command {
  command_kind kind = command_kind::help;
  // download
  std::string book_id;  // from BOOK, by the book prompt's rules
  book_format format = book_format::text;
  std::string encoding = "utf-8";
  std::optional<std::string> output;
  std::string start_chapter_id = "0";
  std::optional<std::string> user_agent;
  // download and update: the conversion between Simplified and Traditional characters; an
  // update refuses a book converted otherwise
  std::optional<std::string> convert;
  // update, check, list
  std::vector<std::string> paths;
  std::size_t recheck = 0;  // update: the last chapters the book holds, fetched again
  // search
  std::string keyword;
  // config: the conversion to set; nothing prints the settings
  std::optional<std::string> set_convert;
};

// What is wrong with the arguments, in words for the user.
struct usage_error {
  std::string message;
};

// The arguments after the program name, as UTF-8. Reads `site` only to recognise a book page or
// share link in BOOK.
std::variant<command, usage_error> parse_command_line(const std::vector<std::string>& arguments,
                                                      const endpoints& site);

// The usage text shown with a usage error and by --help; its formats are those of the table of
// modes.
std::string usage_text();

// Runs the command of `arguments` (after the program name, as UTF-8; at least one) against
// `site`: parses it, does it, prints its results. Returns the exit status.
int run_command_line(const std::vector<std::string>& arguments, const endpoints& site);

}  // namespace qorel
