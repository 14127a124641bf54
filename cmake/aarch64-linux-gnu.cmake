# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# Cross-builds the Linux ARM64 plug-in and renderer with Debian's
# g++-aarch64-linux-gnu. The arm64 libraries come from a sysroot of Debian's
# arm64 packages (scripts/arm64_sysroot.sh, run by `make arm64`); the tests run
# under qemu-aarch64 with that sysroot's loader and C library.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# GCC fuses a × b + c wherever it likes on AArch64 (x86-64's baseline has no
# FMA): parameter and value-text arithmetic would round differently from the
# x86-64 and Windows builds. Fused operations stay where the code asks for them.
set(CMAKE_CXX_FLAGS_INIT -ffp-contract=off)

set(TARNWICK_ARM64_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../build/arm64-sysroot CACHE PATH "The arm64 sysroot")
get_filename_component(TARNWICK_ARM64_SYSROOT ${TARNWICK_ARM64_SYSROOT} ABSOLUTE)
if(NOT EXISTS ${TARNWICK_ARM64_SYSROOT}/lib/ld-linux-aarch64.so.1)
  message(FATAL_ERROR "No arm64 sysroot at ${TARNWICK_ARM64_SYSROOT}: run `make arm64`, which builds it")
endif()
set(CMAKE_SYSROOT ${TARNWICK_ARM64_SYSROOT})

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the sysroot's .pc files and prefixes their paths with it.
set(ENV{PKG_CONFIG_LIBDIR}
  ${TARNWICK_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${TARNWICK_ARM64_SYSROOT}/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${TARNWICK_ARM64_SYSROOT})

# No binfmt here: every aarch64 program starts through the emulator, with
# the loader and C library of the one sysroot it was linked against.
find_program(TARNWICK_QEMU_AARCH64 qemu-aarch64)
if(TARNWICK_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TARNWICK_QEMU_AARCH64} -L ${TARNWICK_ARM64_SYSROOT})
endif()
