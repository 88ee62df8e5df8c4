# Sources of src/update, listed explicitly.
set(QOREL_UPDATE_SOURCES
)
set(QOREL_UPDATE_TESTS
)
