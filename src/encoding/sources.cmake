# Sources of src/encoding, listed explicitly.
set(QOREL_ENCODING_SOURCES
)
set(QOREL_ENCODING_TESTS
)
