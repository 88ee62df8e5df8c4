# Sources of src/site, listed explicitly.
set(QOREL_SITE_SOURCES
  src/site/endpoints.cpp
  src/site/pattern.cpp
  src/site/text_helpers.cpp
  src/site/text_preamble.cpp
  src/site/book_reference.cpp
  src/site/html.cpp
  src/site/book_page.cpp
  src/site/chapter_fetch.cpp
)
set(QOREL_SITE_TESTS
  src/site/text_helpers_test.cpp
  src/site/book_reference_test.cpp
  src/site/book_page_test.cpp
  src/site/chapter_fetch_test.cpp
)
