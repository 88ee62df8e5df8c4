# Sources of src/formats, listed explicitly: the files of the program's own formats, each as a
# writer and a reader side by side.
set(QOREL_FORMATS_SOURCES
  src/formats/update_record.cpp
  src/formats/update_journal.cpp
  src/formats/record_copies.cpp
  src/formats/epub_id_record.cpp
  src/formats/chapter_page.cpp
  src/formats/reader_settings.cpp
)
set(QOREL_FORMATS_TESTS
  src/formats/update_record_test.cpp
  src/formats/record_copies_test.cpp
  src/formats/epub_id_record_test.cpp
  src/formats/chapter_page_test.cpp
)
