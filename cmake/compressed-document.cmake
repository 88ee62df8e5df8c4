# Writes OUTPUT (NAME.gz) from SOURCE, with VERSION in place of every @VERSION@ (the manual
# pages' placeholder), compressed as Debian wants it: gzip -9, without a name or time stamp, so
# that two builds of one version make the same bytes.
# Usage: cmake -DSOURCE=man/qorel.1.in -DVERSION=x.y.z -DOUTPUT=path/qorel.1.gz -DGZIP=gzip
#        -P compressed-document.cmake
cmake_minimum_required(VERSION 3.25)
file(READ "${SOURCE}" text)
string(REPLACE "@VERSION@" "${VERSION}" text "${text}")
get_filename_component(folder "${OUTPUT}" DIRECTORY)
get_filename_component(stem "${OUTPUT}" NAME_WLE)
set(plain "${folder}/${stem}")
file(WRITE "${plain}" "${text}")
execute_process(COMMAND "${GZIP}" -9 -n -c "${plain}" OUTPUT_FILE "${OUTPUT}"
                RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "${GZIP} failed on ${plain} (${status}): ${error}")
endif()
