# Sources of src/modes, listed explicitly.
set(QOREL_MODES_SOURCES
  src/modes/update_record.cpp
)
set(QOREL_MODES_TESTS
  src/modes/update_record_test.cpp
)
