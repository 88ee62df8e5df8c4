#pragma once
// The file names of a chapter-per-file book: one name per directory entry, every name its own.
// A name is the chapter title as the fetch gives it, with ".txt"; a name that an earlier entry
// or the preamble file already took gets " (2)", " (3)" … before the extension. The names come
// from the whole directory in its order, never from what a folder holds, so a run from a later
// start chapter, or a run again into the same folder, writes each chapter under the same name.

#include <string>
#include <string_view>
#include <vector>

#include "site/book_page.h"

namespace qorel {

// The file name of each entry of `directory`, in its order; `preamble_name` is never given to a
// chapter. Names that differ only in the case of their letters are one name on every platform,
// as they are one file on Windows, so that both builds write the same names.
std::vector<std::string> chapter_file_names(const std::vector<chapter_entry>& directory,
                                            std::string_view preamble_name);

// The key under which two file names are one file: `name` with its letters in lower case. It
// covers the cased letters that titles hold: Latin (with the pinyin vowels), Greek, Cyrillic,
// fullwidth Latin, Roman numerals and circled letters; other characters stay as they are.
std::string file_name_key(std::string_view name);

}  // namespace qorel
