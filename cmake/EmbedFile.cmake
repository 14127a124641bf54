# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Turns a binary file into a C++ source defining it as a byte array, so the
# module carries the file and needs nothing from disk at run time.
#
# Included: defines tarnwick_embed_file(OUTPUT SOURCE SYMBOL HEADER), which
# adds the build rule. Run with `cmake -P` (as that rule does): writes OUTPUT,
# defining SYMBOL and SYMBOL_SIZE as declared extern in HEADER.

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ ${SOURCE} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR byte_count "${hex_length} / 2")
  # 16 bytes a line keeps the file readable and diffs of it small.
  string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
  string(REPEAT "0x..," 16 line_pattern)  # CMake's regex has no {n}
  string(REGEX REPLACE "(${line_pattern})" "\\1\n    " bytes "${bytes}")
  get_filename_component(source_name ${SOURCE} NAME)
  file(WRITE ${OUTPUT}.tmp
    "// Generated from ${source_name} by cmake/EmbedFile.cmake; do not edit.\n"
    "#include \"${HEADER}\"\n\n"
    "alignas(4) const unsigned char ${SYMBOL}[${byte_count}] = {\n    ${bytes}\n};\n"
    "const std::size_t ${SYMBOL}_SIZE = ${byte_count};\n")
  file(RENAME ${OUTPUT}.tmp ${OUTPUT})
  return()
endif()

set(TARNWICK_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(tarnwick_embed_file)
  cmake_parse_arguments(ARG "" "OUTPUT;SOURCE;SYMBOL;HEADER" "" ${ARGN})
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${ARG_SOURCE} -DOUTPUT=${ARG_OUTPUT}
      -DSYMBOL=${ARG_SYMBOL} -DHEADER=${ARG_HEADER} -P ${TARNWICK_EMBED_SCRIPT}
    DEPENDS ${ARG_SOURCE} ${TARNWICK_EMBED_SCRIPT}
    COMMENT "Embedding ${ARG_SOURCE}"
    VERBATIM)
endfunction()
