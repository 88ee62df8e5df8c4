# Sources of src/site, listed explicitly.
set(QOREL_SITE_SOURCES
  src/site/endpoints.cpp
)
set(QOREL_SITE_TESTS
)
