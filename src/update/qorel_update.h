#pragma once
// Update mode: brings saved text and EPUB books up to date.

#include <optional>
#include <string>

#include "modes/download_request.h"

namespace qorel {

// The menu of update mode: single update, batch update of text books, batch update of EPUB books.
void qorel_update(const std::optional<std::string>& user_agent, const program_folders& folders,
                  const endpoints& site);

// The single update of one book dropped into the console (text, or EPUB handed on).
void onefile(const std::optional<std::string>& user_agent, const program_folders& folders,
             const endpoints& site);

// The batch update of the text books in the folder "更新" of the working folder.
void text_batch_update(const std::optional<std::string>& user_agent, const program_folders& folders,
                       const endpoints& site);

// The batch update of the EPUB books in the folder "epub更新" of the working folder.
void epub_batch_update(const std::optional<std::string>& user_agent, const program_folders& folders,
                       const endpoints& site);

}  // namespace qorel
