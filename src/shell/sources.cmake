# Sources of src/shell, listed explicitly.
set(QOREL_SHELL_SOURCES
)
set(QOREL_SHELL_TESTS
)
