# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# The vector kernels: xsimd (header-only) and the instruction set of each
# kernel file. Only the files named here get wider instruction sets, so the
# module still loads and runs on every CPU of its architecture; the kernels
# choose among themselves at run time (src/simd/simd_level.cpp).
# Debian's xsimd package config asks for xtl, which only its optional complex
# number support needs; the headers are all the kernels use.
if(CMAKE_CROSSCOMPILING)
  include(HostHeaders)
else()
  find_path(TARNWICK_XSIMD_INCLUDE xsimd/xsimd.hpp REQUIRED)
  add_library(xsimd INTERFACE IMPORTED GLOBAL)
  target_include_directories(xsimd SYSTEM INTERFACE ${TARNWICK_XSIMD_INCLUDE})
endif()

# tarnwick_simd_kernels(target BASELINE files… AVX2_FMA files…)
function(tarnwick_simd_kernels target)
  cmake_parse_arguments(ARG "" "" "BASELINE;AVX2_FMA" ${ARGN})
  target_sources(${target} PRIVATE ${ARG_BASELINE})
  target_link_libraries(${target} PRIVATE xsimd)
  # Results must not depend on what the compiler chooses to fuse.
  target_compile_options(${target} PRIVATE -ffp-contract=off)
  # Unoptimised (the sanitizer builds are Debug builds), xsimd's one-line
  # operators stay calls, several for each lane operation, and every renderer
  # test waits on the kernels. Optimised, they keep every sanitizer check.
  if(TARNWICK_SANITIZE)
    set_source_files_properties(${ARG_BASELINE} ${ARG_AVX2_FMA} TARGET_DIRECTORY ${target}
      PROPERTIES COMPILE_OPTIONS "$<$<CONFIG:Debug>:-O1>")
  endif()
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(avx2_flags -mavx2 -mfma)
    if(WIN32)
      # GCC cannot align 32-byte stack slots under the Windows x64 ABI; the
      # assembler turns the aligned moves it emits for them into unaligned ones.
      list(APPEND avx2_flags -Wa,-muse-unaligned-vector-move)
    endif()
    target_sources(${target} PRIVATE ${ARG_AVX2_FMA})
    set_property(SOURCE ${ARG_AVX2_FMA} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${avx2_flags})
  endif()
endfunction()
