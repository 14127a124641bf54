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
