# Sources of src/platform, listed explicitly.
set(QOREL_PLATFORM_SOURCES
)
set(QOREL_PLATFORM_TESTS
)
