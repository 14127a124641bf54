# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# The licence texts of the third-party pieces in packaging/third-party.txt
# that this platform's binaries hold, as tarnwick-PIECE-license.txt in the
# build folder, with our own as tarnwick-license.txt (for shared folders such
# as ~/.clap; inside bundles and at archive roots ours is LICENSE). Sets, for
# the folders and bundles that ship them:
#   TARNWICK_PLUGIN_LICENCES  the CLAP/VST3 module's
#   TARNWICK_LV2_LICENCES     the LV2 bundle's
#   TARNWICK_RENDER_LICENCES  tarnwick-render's
# and fills licences/tarnwick.clap, licences/tarnwick.lv2 and
# licences/tarnwick-render with ours and that binary's, for what installs
# them into shared folders (make install, make deb).
include_guard(GLOBAL)
set(list_file ${PROJECT_SOURCE_DIR}/packaging/third-party.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
if(WIN32)
  set(platform windows)
else()
  set(platform linux)
endif()

# The stand-alone "License: NAME" paragraph of a machine-readable copyright
# file, as plain text.
function(tarnwick_licence_paragraph file name out)
  file(READ ${file} content)
  string(REGEX MATCH "\nLicense: ${name}\n([ \t][^\n]*\n)+" paragraph "${content}")
  if(paragraph STREQUAL "")
    message(FATAL_ERROR "${file} has no stand-alone \"License: ${name}\" paragraph")
  endif()
  string(REGEX REPLACE "^\nLicense: [^\n]*\n" "" paragraph "${paragraph}")
  string(REGEX REPLACE "(^|\n)[ \t]" "\\1" paragraph "${paragraph}")
  string(REGEX REPLACE "(^|\n)\\.\n" "\\1\n" paragraph "${paragraph}")
  set(${out} "${paragraph}" PARENT_SCOPE)
endfunction()

configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/tarnwick-license.txt COPYONLY)
set(TARNWICK_PLUGIN_LICENCES "")
set(TARNWICK_LV2_LICENCES "")
set(TARNWICK_RENDER_LICENCES "")
file(STRINGS ${list_file} entries REGEX "^[^#]")
foreach(entry IN LISTS entries)
  string(REGEX MATCHALL "[^ \t]+" fields "${entry}")
  list(GET fields 0 piece)
  list(GET fields 3 platforms)
  list(GET fields 4 binaries)
  list(GET fields 5 text)
  string(REPLACE "," ";" platforms "${platforms}")
  string(REPLACE "," ";" binaries "${binaries}")
  if(NOT platform IN_LIST platforms)
    continue()
  endif()
  set(name "")
  if(text MATCHES "^(.*)#(.*)$")
    set(text ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
  endif()
  if(text MATCHES "^mingw-libs/(.*)$")
    set(text ${TARNWICK_MINGW_LIBS}/${CMAKE_MATCH_1})
  elseif(text MATCHES "^build:(.*)$")
    set(text ${PROJECT_BINARY_DIR}/${CMAKE_MATCH_1})
  elseif(NOT IS_ABSOLUTE ${text})
    set(text ${TARNWICK_THIRD_PARTY_DIR}/${text})
  endif()
  if(NOT EXISTS ${text})
    message(FATAL_ERROR "${piece}'s licence text ${text} is missing (packaging/third-party.txt; "
      "`make mingw-libs` writes the Windows libraries' notices)")
  endif()
  set(licence ${PROJECT_BINARY_DIR}/tarnwick-${piece}-license.txt)
  if(name)
    tarnwick_licence_paragraph(${text} ${name} paragraph)
    file(WRITE ${licence}.new "${paragraph}")
    configure_file(${licence}.new ${licence} COPYONLY)
  else()
    configure_file(${text} ${licence} COPYONLY)
  endif()
  if(tarnwick.clap IN_LIST binaries)
    list(APPEND TARNWICK_PLUGIN_LICENCES ${licence})
  endif()
  if(tarnwick.lv2 IN_LIST binaries)
    list(APPEND TARNWICK_LV2_LICENCES ${licence})
  endif()
  if(tarnwick-render IN_LIST binaries)
    list(APPEND TARNWICK_RENDER_LICENCES ${licence})
  endif()
endforeach()
foreach(list_name TARNWICK_PLUGIN_LICENCES TARNWICK_LV2_LICENCES TARNWICK_RENDER_LICENCES)
  set(${list_name} ${${list_name}} CACHE INTERNAL "")
endforeach()
foreach(binary plugin:tarnwick.clap lv2:tarnwick.lv2 render:tarnwick-render)
  string(REGEX REPLACE ":.*" "" kind ${binary})
  string(REGEX REPLACE ".*:" "" binary ${binary})
  string(TOUPPER ${kind} kind)
  set(folder ${PROJECT_BINARY_DIR}/licences/${binary})
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  file(COPY ${PROJECT_BINARY_DIR}/tarnwick-license.txt ${TARNWICK_${kind}_LICENCES} DESTINATION ${folder})
endforeach()

# The linker's map of a shipped binary, in link-maps/TARGET.map: the static
# archives it took members from, which tests/check_third_party.sh compares
# with the list.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/link-maps)
function(tarnwick_link_map target)
  target_link_options(${target} PRIVATE -Wl,-Map=${PROJECT_BINARY_DIR}/link-maps/${target}.map)
endfunction()
