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
  tests/command_line_e2e_test.cpp
)

