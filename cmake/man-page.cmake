# Writes OUTPUT (qorel.1.gz), a short manual page around what PROGRAM --help prints.
# Usage: cmake -DPROGRAM=path/to/qorel -DVERSION=x.y.z -DOUTPUT=path/to/qorel.1.gz -P man-page.cmake
execute_process(COMMAND "${PROGRAM}" --help RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
set(help "${out}${err}")
if(NOT status EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help failed (${status}): ${help}")
endif()
# Roff reads a backslash as an escape and a line starting with "." or "'" as a request.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")

get_filename_component(folder "${OUTPUT}" DIRECTORY)
set(page "${folder}/qorel.1")
file(WRITE "${page}" ".TH QOREL 1 \"\" \"qorel ${VERSION}\" \"User Commands\"
.SH NAME
qorel \\- download web novels as text or EPUB books, and update saved books
.SH SYNOPSIS
.nf
${help}.fi
.SH DESCRIPTION
Started without arguments, qorel is an interactive program whose dialogue is in Chinese.
With arguments it does one job and asks nothing: messages go to standard error, and standard
output carries one JSON line per book.
.SH FILES
.TP
.I ~/qorel_data
the agreement record, the remembered save folders, one update record per text book and the
chapter store from which interrupted downloads resume (kept within 1 GiB).
.TP
.I /usr/share/qorel
the font and style sheets embedded in EPUB books.
.SH LICENSE
GNU General Public License version 3: /usr/share/doc/qorel/LICENSE.
")
file(ARCHIVE_CREATE OUTPUT "${OUTPUT}" PATHS "${page}" FORMAT raw COMPRESSION GZip)
