# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Warnings and sanitizers shared by every target of ours (not third-party code).
add_library(tarnwick_warnings INTERFACE)
target_compile_options(tarnwick_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
  $<$<BOOL:${TARNWICK_WERROR}>:-Werror>)

if(TARNWICK_SANITIZE)
  add_compile_options(-fsanitize=${TARNWICK_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${TARNWICK_SANITIZE})
endif()

# Linked into each of our programs (not into the modules): AddressSanitizer's
# defaults for them, in sanitizer builds and the fuzzers.
add_library(tarnwick_sanitizer_defaults INTERFACE)
if(TARNWICK_SANITIZE MATCHES "address" OR TARNWICK_FUZZ)
  target_sources(tarnwick_sanitizer_defaults INTERFACE ${CMAKE_CURRENT_LIST_DIR}/sanitizer_default_options.cpp)
endif()

# Linux binaries get the hardening Debian gives its packages (dpkg-buildflags):
# checked string and memory functions, stack canaries, and relocations made
# read-only at load. _FORTIFY_SOURCE needs the optimizer, and the sanitizers
# do their own checking.
option(TARNWICK_HARDEN "Build Linux binaries with Debian's hardening flags" ON)
if(TARNWICK_HARDEN AND NOT WIN32 AND NOT TARNWICK_SANITIZE AND NOT TARNWICK_FUZZ)
  add_compile_options(-fstack-protector-strong $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro,-z,now)
endif()

# Code that ends up inside the plug-in module: position-independent and hidden,
# so only the entry points the version script names are visible.
function(tarnwick_module_code target)
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# <windows.h> the same way in every file that includes it: without its rarely
# used parts, and without the min/max macros that break std::min and std::max.
if(WIN32)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)
endif()

# Reproducible binaries: no build path reaches them (__FILE__, debug
# information), so two checkouts in different folders build the same bytes.
add_compile_options(-ffile-prefix-map=${PROJECT_BINARY_DIR}/=build/ -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
