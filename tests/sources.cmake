# Shared test helpers and the fake site, one file per line.
set(QOREL_TESTKIT_SOURCES
  tests/scripted_console.cpp
  tests/scripted_dialogs.cpp
  tests/fake_site.cpp
)
# Tests that span modules, one file per line.
set(QOREL_INTEGRATION_TESTS
  tests/site_client_test.cpp
  tests/e2e_test.cpp
)

# Debian ships cpp-httplib as a compiled library whose header must be used with the library's
# own feature definitions; the fake site needs both. The test kit is defined after this file is
# read, hence the deferred call.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
cmake_language(DEFER CALL target_link_libraries qorel_testkit PUBLIC PkgConfig::HTTPLIB)
