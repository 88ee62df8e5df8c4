# The manual pages and the documents a Debian package carries, installed under any prefix: the
# manual page qorel(1) in English and Chinese (zh_CN), from man/; the copyright file
# (packaging/debian/copyright, in Debian's machine-readable form) and changelog.Debian.gz in
# share/doc/qorel. Compressed with gzip -9n, as lintian wants them (target qorel_documents).
find_program(QOREL_GZIP gzip REQUIRED)

# The changelog's newest entry names the version the package is built as, project()'s version
# and the Debian revision (QOREL_DEBIAN_REVISION, the package's release); a release that forgets
# the changelog stops here rather than making a package lintian refuses.
set(qorel_changelog ${CMAKE_SOURCE_DIR}/packaging/debian/changelog)
file(STRINGS ${qorel_changelog} newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^qorel \\(${PROJECT_VERSION}-([0-9]+)\\) ")
  message(FATAL_ERROR "${qorel_changelog} starts with \"${newest}\", not with an entry for "
                      "version ${PROJECT_VERSION} of project(): add one")
endif()
set(QOREL_DEBIAN_REVISION ${CMAKE_MATCH_1})

set(qorel_documents)
foreach(document IN ITEMS "man/qorel.1.in;man-en/qorel.1.gz"
                          "man/qorel.zh_CN.1.in;man-zh_CN/qorel.1.gz"
                          "packaging/debian/changelog;changelog.Debian.gz")
  list(GET document 0 source)
  list(GET document 1 output)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${output}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/${source} -DVERSION=${PROJECT_VERSION}
            -DOUTPUT=${CMAKE_BINARY_DIR}/${output} -DGZIP=${QOREL_GZIP}
            -P ${CMAKE_SOURCE_DIR}/cmake/compressed-document.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/${source} ${CMAKE_SOURCE_DIR}/cmake/compressed-document.cmake
    COMMENT "${output} from ${source}")
  list(APPEND qorel_documents ${CMAKE_BINARY_DIR}/${output})
endforeach()
add_custom_target(qorel_documents ALL DEPENDS ${qorel_documents})

install(FILES ${CMAKE_BINARY_DIR}/man-en/qorel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/man-zh_CN/qorel.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/zh_CN/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright ${CMAKE_BINARY_DIR}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
