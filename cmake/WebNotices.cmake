# SPDX-License-Identifier: MIT
# Writes the page with its licence notices (cmake -P): the About board's placeholder in app/web/index.html
# becomes the text of THIRD-PARTY.md and LICENSE, escaped for HTML.
#   cmake -DPAGE=app/web/index.html -DOUT=build-web/site/index.html -DNOTICES=THIRD-PARTY.md -DLICENSE=LICENSE
#         -P cmake/WebNotices.cmake
cmake_minimum_required(VERSION 3.25)
file(READ "${PAGE}" page)
file(READ "${NOTICES}" notices)
file(READ "${LICENSE}" license)
set(text "${notices}\n\n${license}")
# The files' lines are wrapped for an editor: a paragraph becomes one line, which the board wraps to the phone's
# width (table rows and headings stay lines of their own). Twice, since each match takes the line after it.
foreach(pass 1 2)
  string(REGEX REPLACE "([^\n])\n([^\n|#])" "\\1 \\2" text "${text}")
endforeach()
string(REPLACE "&" "&amp;" text "${text}")
string(REPLACE "<" "&lt;" text "${text}")
string(REPLACE ">" "&gt;" text "${text}")
string(FIND "${page}" "<!-- @NOTICES@ -->" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${PAGE} has no <!-- @NOTICES@ --> for the licence notices")
endif()
string(REPLACE "<!-- @NOTICES@ -->" "${text}" page "${page}")
get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${OUT}.tmp" "${page}")
file(RENAME "${OUT}.tmp" "${OUT}")
