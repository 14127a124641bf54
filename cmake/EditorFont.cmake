# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# The editor's face, Ubuntu Light, from the npm registry (scripts/fetch_font.sh
# puts it into the build tree), embedded into the module as UBUNTU_LIGHT_TTF.
# Its licence, the Ubuntu Font Licence 1.0, ships beside the module
# (packaging/third-party.txt).
include(EmbedFile)

set(TARNWICK_FONT_DIR ${TARNWICK_THIRD_PARTY_DIR}/font)
if(NOT EXISTS ${TARNWICK_FONT_DIR}/Ubuntu-Light.ttf OR NOT EXISTS ${TARNWICK_FONT_DIR}/LICENCE-UFL.txt)
  execute_process(
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch_font.sh ${TARNWICK_FONT_DIR}
    RESULT_VARIABLE fetch_result)
  if(NOT fetch_result EQUAL 0)
    message(FATAL_ERROR "scripts/fetch_font.sh failed: ${fetch_result}")
  endif()
endif()

set(TARNWICK_FONT_SOURCE ${PROJECT_BINARY_DIR}/generated/embedded_font.cpp)
tarnwick_embed_file(
  SOURCE ${TARNWICK_FONT_DIR}/Ubuntu-Light.ttf
  OUTPUT ${TARNWICK_FONT_SOURCE}
  SYMBOL UBUNTU_LIGHT_TTF
  HEADER editor/embedded_font.h)

# Its notice names the holder as the font itself does: the copyright string of
# its name table (UTF-16BE), then the licence.
file(STRINGS ${TARNWICK_FONT_DIR}/Ubuntu-Light.ttf font_names ENCODING UTF-16BE REGEX "Copyright [0-9]")
string(REGEX MATCH "Copyright [0-9][0-9, -]*[^.]*\\." TARNWICK_FONT_COPYRIGHT "${font_names}")
if(TARNWICK_FONT_COPYRIGHT STREQUAL "")
  message(FATAL_ERROR "${TARNWICK_FONT_DIR}/Ubuntu-Light.ttf names no copyright holder")
endif()
file(READ ${TARNWICK_FONT_DIR}/LICENCE-UFL.txt font_licence)
file(WRITE ${PROJECT_BINARY_DIR}/font-notice.txt.new
  "Ubuntu Light, the editor's face\n${TARNWICK_FONT_COPYRIGHT}\n\n${font_licence}")
configure_file(${PROJECT_BINARY_DIR}/font-notice.txt.new ${PROJECT_BINARY_DIR}/font-notice.txt COPYONLY)
