#pragma once
// What Ctrl+C at the book prompt opens: the question for the chapter to start from.

namespace qorel {

// Asks for a chapter id until one is given and stores it in `start_chapter_id`. In EPUB mode
// (`epub`) only says that no start chapter can be given and waits for Enter. Ctrl+C here is not
// handled.
void start_chapter_dialog(bool epub);

}  // namespace qorel
