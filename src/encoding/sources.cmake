# Sources of src/encoding, listed explicitly.
set(QOREL_ENCODING_SOURCES
  src/encoding/codec.cpp
  src/encoding/encode.cpp
  src/encoding/lines.cpp
  src/encoding/percent.cpp
  src/encoding/stateful.cpp
  src/encoding/stateless.cpp
  src/encoding/table_data.cpp
  src/encoding/unicode_forms.cpp
  src/encoding/utf8.cpp
)
set(QOREL_ENCODING_TESTS
  src/encoding/encode_test.cpp
  src/encoding/utf8_test.cpp
)
