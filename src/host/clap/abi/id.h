// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// This folder is our own declaration of the CLAP 1.2.2 ABI, written from the
// published standard; the asserts pin every offset and size a host relies on.
//
// Base of the declarations: the id type, the string capacities shared by
// several extensions, the calling-convention and export macros, and the
// platform assumptions every layout assert in this folder relies on.
#pragma once

#include <cstdint>

// The ABI is the plain C convention. On 64-bit Windows __cdecl is accepted and
// ignored, but naming it keeps 32-bit builds and MSVC honest.
#if !defined(CLAP_ABI)
#  if defined(_WIN32) || defined(__CYGWIN__)
#    define CLAP_ABI __cdecl
#  else
#    define CLAP_ABI
#  endif
#endif

// Visibility for the one symbol a plug-in binary exports (clap_entry).
#if !defined(CLAP_EXPORT)
#  if defined(_WIN32) || defined(__CYGWIN__)
#    if defined(__GNUC__)
#      define CLAP_EXPORT __attribute__((dllexport))
#    else
#      define CLAP_EXPORT __declspec(dllexport)
#    endif
#  elif defined(__GNUC__) || defined(__clang__)
#    define CLAP_EXPORT __attribute__((visibility("default")))
#  else
#    define CLAP_EXPORT
#  endif
#endif

// The offsets pinned in these headers are those of x86-64 (LP64 and LLP64);
// anything else needs its own review before these structs can be trusted.
static_assert(sizeof(void *) == 8, "CLAP layout asserts assume 64-bit pointers");
static_assert(sizeof(bool) == 1, "CLAP passes bool as a single byte");
static_assert(sizeof(double) == 8 && alignof(double) == 8, "CLAP doubles are 8-aligned");

using clap_id = uint32_t;

inline constexpr clap_id CLAP_INVALID_ID = UINT32_MAX;

// Capacities of fixed char arrays: display names, and slash-separated paths
// such as a parameter's module.
inline constexpr uint32_t CLAP_NAME_SIZE = 256;
inline constexpr uint32_t CLAP_PATH_SIZE = 1024;
