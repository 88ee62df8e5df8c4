#pragma once
// A book's options as its records hold them (the update record of a text book, the id record
// inside an EPUB book): each option that is set, by name, with its value as text. An option at
// its default is not recorded, so a book without options has none here and its records are
// written as before options existed.

#include <map>
#include <string>

namespace qorel {

using recorded_options = std::map<std::string, std::string>;

}  // namespace qorel
