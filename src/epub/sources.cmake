# Sources of src/epub, listed explicitly.
set(QOREL_EPUB_SOURCES
  src/epub/accessibility.cpp
  src/epub/book_characters.cpp
  src/epub/book_uuid.cpp
  src/epub/epub_documents.cpp
  src/epub/epub_reader.cpp
  src/epub/epub_writer.cpp
  src/epub/font_subset.cpp
  src/epub/href.cpp
  src/epub/image_convert.cpp
  src/epub/image_kind.cpp
  src/epub/xhtml.cpp
)
set(QOREL_EPUB_TESTS
  src/epub/book_characters_test.cpp
  src/epub/book_uuid_test.cpp
  src/epub/epub_reader_test.cpp
  src/epub/epub_writer_test.cpp
  src/epub/epubcheck_test.cpp
  src/epub/font_subset_test.cpp
  src/epub/href_test.cpp
  src/epub/image_convert_test.cpp
  src/epub/image_kind_test.cpp
  src/epub/xhtml_test.cpp
)

