# Shared test helpers and the fake site, one file per line.
set(QOREL_TESTKIT_SOURCES
  tests/scripted_console.cpp
  tests/scripted_dialogs.cpp
  tests/fake_site.cpp
  tests/sample_images.cpp
  tests/scratch_folder.cpp
  tests/silent_listener.cpp
  tests/test_system.cpp
  tests/piped_run.cpp
  tests/terminal_run.cpp
  tests/zip_contents.cpp
)
# Tests that span modules, one file per line.
set(QOREL_INTEGRATION_TESTS
  tests/site_client_test.cpp
  tests/no_desktop_test.cpp
  tests/e2e_test.cpp
  tests/safe_replace_test.cpp
  tests/resume_test.cpp
  tests/chapter_store_modes_test.cpp
  tests/command_line_e2e_test.cpp
  tests/command_line_outcomes_test.cpp
  tests/install_test.cpp
)
