# Run by CPack before it packs the .deb (CPACK_PRE_BUILD_SCRIPTS), on the files it is about to
# pack, to make them what Debian's own tools would have made:
# - Debian collects every licence in /usr/share/doc/qorel/copyright, so the package leaves out
#   the separate licence files an install under any other prefix carries;
# - the program is stripped of the sections dh_strip removes too (.comment, .note);
# - lintian reads the package's overrides from /usr/share/lintian/overrides/qorel.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
foreach(licence IN ITEMS share/doc/qorel/LICENSE share/qorel/FONT-LICENSE.txt)
  file(REMOVE "${root}/${licence}")
endforeach()
execute_process(COMMAND "${CPACK_QOREL_STRIP}" --remove-section=.comment --remove-section=.note
                        --strip-unneeded "${root}/bin/qorel" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CPACK_QOREL_STRIP} failed on ${root}/bin/qorel (${status})")
endif()
# (file(COPY_FILE), not file(INSTALL): the latter would put DESTDIR, set by CPack, before root.)
file(MAKE_DIRECTORY "${root}/share/lintian/overrides")
file(COPY_FILE "${CPACK_QOREL_SOURCE_DIR}/packaging/debian/lintian-overrides"
     "${root}/share/lintian/overrides/qorel")
