# Fuzz targets: fuzz/<name>_fuzz.cpp checks its properties on one input; fuzz/corpus/<name>
# holds its seeds and fuzz/crashes/<name> the inputs that once failed.
set(QOREL_FUZZ_TARGETS
  book_page
  book_reference
  chapter_page
  chapter_reply
  chapter_store_entry
  chapter_text
  charset
  config
  encoder
  epub_reader
  pending_record
  rename
  update_record
  version_order
  xhtml
)

foreach(target ${QOREL_FUZZ_TARGETS})
  if(QOREL_FUZZ)
    # libFuzzer build (clang, `make fuzz`): the whole library carries the coverage and sanitizer
    # flags through CMAKE_CXX_FLAGS; only the target links the fuzzer's main.
    add_executable(qorel_fuzz_${target} fuzz/${target}_fuzz.cpp tests/scratch_folder.cpp)
    target_link_options(qorel_fuzz_${target} PRIVATE -fsanitize=fuzzer)
  else()
    # Seed replay with the normal compiler: part of `make test`.
    add_executable(qorel_fuzz_${target} fuzz/${target}_fuzz.cpp fuzz/replay_main.cpp
                                        tests/scratch_folder.cpp)
    add_test(NAME fuzz_seeds.${target}
             COMMAND qorel_fuzz_${target} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${target}
                     ${CMAKE_SOURCE_DIR}/fuzz/crashes/${target})
  endif()
  target_include_directories(qorel_fuzz_${target} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz
                                                         ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(qorel_fuzz_${target} PRIVATE qorel_core)
endforeach()
