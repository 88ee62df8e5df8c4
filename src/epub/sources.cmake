# Sources of src/epub, listed explicitly.
set(QOREL_EPUB_SOURCES
)
set(QOREL_EPUB_TESTS
)
