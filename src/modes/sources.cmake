# Sources of src/modes, listed explicitly.
set(QOREL_MODES_SOURCES
)
set(QOREL_MODES_TESTS
)
