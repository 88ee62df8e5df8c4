# Sources of src/platform, listed explicitly: the portable parts, then one part per platform.
set(QOREL_PLATFORM_SOURCES
  src/platform/arguments.cpp
  src/platform/clock.cpp
  src/platform/console.cpp
  src/platform/files.cpp
  src/platform/http.cpp
  src/platform/progress.cpp
)
if(WIN32)
  list(APPEND QOREL_PLATFORM_SOURCES
    src/platform/charset_win32.cpp
    src/platform/console_win32.cpp
    src/platform/digest_win32.cpp
    src/platform/dialogs_win32.cpp
    src/platform/interrupt_win32.cpp
  )
else()
  list(APPEND QOREL_PLATFORM_SOURCES
    src/platform/charset_posix.cpp
    src/platform/console_posix.cpp
    src/platform/digest_posix.cpp
    src/platform/dialogs_posix.cpp
    src/platform/interrupt_posix.cpp
  )
endif()
set(QOREL_PLATFORM_TESTS
  src/platform/digest_test.cpp
  src/platform/executable_folder_test.cpp
  src/platform/platform_test.cpp
)
