// TEMPORARY: operations whose modules are still being written. Each developer deletes the line
// of the operation they implement; this file goes away when it is empty.
#include <stdexcept>

#include "modes/qorel_batch.h"
#include "modes/qorel_chapter.h"
#include "modes/qorel_debug.h"
#include "modes/qorel_epub.h"
#include "modes/qorel_normal.h"
#include "update/epub_update.h"
#include "update/qorel_update.h"

namespace qorel {
[[noreturn]] static void missing(const char* what) { throw std::logic_error(what); }
}  // namespace qorel
