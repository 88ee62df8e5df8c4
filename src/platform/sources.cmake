# Sources of src/platform, listed explicitly: the portable parts, then one part per platform.
set(QOREL_PLATFORM_SOURCES
  src/platform/arguments.cpp
  src/platform/charset.cpp
  src/platform/clock.cpp
  src/platform/console.cpp
  src/platform/console_pickers.cpp
  src/platform/dialogs.cpp
  src/platform/failure_cause.cpp
  src/platform/file_lock.cpp
  src/platform/lock_wait.cpp
  src/platform/files.cpp
  src/platform/http.cpp
  src/platform/progress.cpp
  src/platform/proxy.cpp
  src/platform/system.cpp
  src/platform/time_http.cpp
)
if(WIN32)
  list(APPEND QOREL_PLATFORM_SOURCES
    src/platform/charset_win32.cpp
    src/platform/console_win32.cpp
    src/platform/digest_win32.cpp
    src/platform/dialogs_win32.cpp
    src/platform/file_lock_win32.cpp
    src/platform/files_win32.cpp
    src/platform/interrupt_win32.cpp
    src/platform/proxy_win32.cpp
    src/platform/sha1_win32.cpp
  )
else()
  list(APPEND QOREL_PLATFORM_SOURCES
    src/platform/charset_posix.cpp
    src/platform/console_posix.cpp
    src/platform/digest_posix.cpp
    src/platform/dialogs_posix.cpp
    src/platform/file_lock_posix.cpp
    src/platform/files_posix.cpp
    src/platform/interrupt_posix.cpp
    src/platform/proxy_posix.cpp
    src/platform/sha1_posix.cpp
  )
endif()
set(QOREL_PLATFORM_TESTS
  src/platform/digest_test.cpp
  src/platform/executable_folder_test.cpp
  src/platform/file_lock_test.cpp
  src/platform/console_pickers_test.cpp
  src/platform/platform_test.cpp
  src/platform/proxy_test.cpp
  src/platform/sha1_test.cpp
  src/platform/small_file_test.cpp
)
if(NOT WIN32)
  # A loopback HTTPS site served with OpenSSL.
  list(APPEND QOREL_PLATFORM_TESTS src/platform/tls_test.cpp)
endif()
