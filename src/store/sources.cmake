# Sources of src/store, listed explicitly.
set(QOREL_STORE_SOURCES
  src/store/chapter_store.cpp
)
set(QOREL_STORE_TESTS
  src/store/chapter_store_test.cpp
)
