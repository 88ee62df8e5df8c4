# Shared test helpers and the fake site, one file per line.
set(QOREL_TESTKIT_SOURCES
  tests/scripted_console.cpp
  tests/scripted_dialogs.cpp
)
# Tests that span modules, one file per line.
set(QOREL_INTEGRATION_TESTS
  tests/e2e_test.cpp
)
