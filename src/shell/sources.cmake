# Sources of src/shell, listed explicitly.
set(QOREL_SHELL_SOURCES
  src/shell/main_loop.cpp
  src/shell/not_yet_built.cpp
  src/shell/run_state.cpp
)
set(QOREL_SHELL_TESTS
  src/shell/main_loop_test.cpp
)
