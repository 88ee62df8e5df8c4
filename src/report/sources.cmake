# Sources of src/report, listed explicitly.
set(QOREL_REPORT_SOURCES
  src/report/book_report.cpp
  src/report/chapter_numbers.cpp
)
set(QOREL_REPORT_TESTS
  src/report/book_report_test.cpp
  src/report/chapter_numbers_test.cpp
)
