# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# The header-only libraries (nlohmann/json, spdlog, fmt, Boost, xsimd, and
# CLI11 for the renderer) for the cross builds. They are Debian's, in
# /usr/include, but that folder cannot be on a cross compiler's include path:
# the host's glibc headers would shadow the target's C library. A folder of
# links to just these libraries stands in for it, and the targets the native
# build gets from find_package are declared over it.
include_guard(GLOBAL)
set(TARNWICK_HOST_HEADERS ${PROJECT_BINARY_DIR}/host_headers)
file(MAKE_DIRECTORY ${TARNWICK_HOST_HEADERS})
set(libraries nlohmann spdlog fmt boost xsimd CLI)
foreach(library ${libraries})
  if(NOT EXISTS /usr/include/${library})
    message(FATAL_ERROR "/usr/include/${library} is missing: run `make windows` or `make arm64`, which install it")
  endif()
  file(CREATE_LINK /usr/include/${library} ${TARNWICK_HOST_HEADERS}/${library} SYMBOLIC)
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${TARNWICK_HOST_HEADERS})
add_library(Boost::headers INTERFACE IMPORTED GLOBAL)
target_include_directories(Boost::headers SYSTEM INTERFACE ${TARNWICK_HOST_HEADERS})
add_library(xsimd INTERFACE IMPORTED GLOBAL)
target_include_directories(xsimd SYSTEM INTERFACE ${TARNWICK_HOST_HEADERS})
add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${TARNWICK_HOST_HEADERS})
