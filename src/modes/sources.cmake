# Sources of src/modes, listed explicitly.
set(QOREL_MODES_SOURCES
  src/modes/update_record.cpp
  src/modes/epub_layout.cpp
  src/modes/qorel_epub.cpp
)
set(QOREL_MODES_TESTS
  src/modes/update_record_test.cpp
  src/modes/qorel_epub_test.cpp
)
