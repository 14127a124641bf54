# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Cross-builds the Windows x86-64 plug-in with Debian's MinGW-w64. The -posix
# thread model is required: GCC 12's -win32 one has no std::thread or std::mutex.
# Tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARNWICK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TARNWICK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARNWICK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TARNWICK_MINGW_TRIPLE}-windres)

# Libraries and packages only from the MinGW tree: /usr/include and /usr/lib
# hold Linux ones. Header-only libraries from /usr/include come in through
# cmake/HostHeaders.cmake instead.
set(CMAKE_FIND_ROOT_PATH /usr/${TARNWICK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(TARNWICK_WINE wine)
if(TARNWICK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TARNWICK_WINE})
endif()

# The renderer's libraries, cross-built by scripts/mingw_libs.sh: searched
# beside the MinGW tree, their pkg-config files alone.
if(TARNWICK_MINGW_LIBS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${TARNWICK_MINGW_LIBS})
  set(ENV{PKG_CONFIG_LIBDIR} ${TARNWICK_MINGW_LIBS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  # Paths through the folder given (a link to the cache), not the cache's own:
  # a build keeps working when the libraries are rebuilt under a new key.
  set(PKG_CONFIG_ARGN --define-prefix)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARNWICK_MINGW_LIBS)
