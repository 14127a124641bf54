# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# The LV2 bundle, assembled in this one place: <build>/tarnwick.lv2/ holds the
# module, named with the platform's module suffix, and the two TTL files, in
# which CMake fills only the module's file name and the version. Nothing here
# names an architecture: the same bundle layout serves every Linux target.
include_guard(GLOBAL)

# Makes `target` (a MODULE library) the bundle's module and writes the TTL files.
function(tarnwick_lv2_bundle target)
  set(bundle ${PROJECT_BINARY_DIR}/tarnwick.lv2)
  set(TARNWICK_LV2_BUNDLE ${bundle} CACHE INTERNAL "The LV2 bundle folder")
  set(TARNWICK_LV2_BINARY tarnwick${CMAKE_SHARED_MODULE_SUFFIX})
  set(ttl_dir ${PROJECT_SOURCE_DIR}/src/host/lv2/ttl)
  configure_file(${ttl_dir}/manifest.ttl.in ${bundle}/manifest.ttl @ONLY)
  configure_file(${ttl_dir}/tarnwick.ttl.in ${bundle}/tarnwick.ttl @ONLY)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME tarnwick
    SUFFIX ${CMAKE_SHARED_MODULE_SUFFIX}
    LIBRARY_OUTPUT_DIRECTORY ${bundle})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${TARNWICK_LV2_LICENCES} ${bundle}/
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${bundle}/LICENSE
    VERBATIM)
endfunction()
