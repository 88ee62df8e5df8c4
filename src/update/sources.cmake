# Sources of src/update, listed explicitly.
set(QOREL_UPDATE_SOURCES
  src/update/text_update.cpp
  src/update/text_recheck.cpp
  src/update/qorel_update.cpp
  src/update/epub_update.cpp
  src/update/unchanged_epub.cpp
  src/update/epub_recheck.cpp
  src/update/update_book.cpp
  src/update/update_folder.cpp
)
set(QOREL_UPDATE_TESTS
  src/update/text_update_test.cpp
  src/update/epub_update_test.cpp
  src/update/unchanged_epub_test.cpp
  src/update/update_folder_test.cpp
)
