// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The clipper's vector kernels: one table of function pointers per instruction
// set, the same formulas compiled for each, and the table in use.
//
// The table is chosen once, when the module loads, from the CPU's features
// (see clip_kernels.cpp; simd/simd_level.h reads them).
// Every kernel is allocation-free, lock-free and safe on the audio thread.
#pragma once

#include "params/param_smoother.h"
#include "scope/scope_ring.h"
#include "simd/simd_level.h"

#include <cstdint>
#include <string_view>

// Parameter values that hold for a whole run of frames.
struct SteadyClip {
    float gain;       // linear
    float threshold;  // linear, > 0
    float softness;   // 0 … 1
};

// One value per frame for each parameter.
struct RampedClip {
    const float* gain;
    const float* threshold;
    const float* softness;
};

struct ClipKernels {
    std::string_view name;
    // Clips `count` samples in place. With `scope`, also writes each frame's
    // gained input and output there (`count` elements).
    void (*clip_steady)(const SteadyClip& clip, float* samples, std::uint32_t count, ScopeSample* scope) noexcept;
    void (*clip_ramped)(const RampedClip& clip, float* samples, std::uint32_t count, ScopeSample* scope) noexcept;
    // The next `count` values of a smoother segment, taken from it.
    void (*segment_values)(SmootherSegment& segment, float* values, std::uint32_t count) noexcept;
    // Decibels to linear in place: 10^(dB × 0.05), exactly 0 at or below -100 dB.
    void (*db_to_gain)(float* values, std::uint32_t count) noexcept;
};

// The table in use.
[[nodiscard]] const ClipKernels& clip_kernels() noexcept;

// Switches the table, so tests can run each level this CPU supports; a level
// the CPU lacks falls back to the baseline. Not for use while audio runs.
void use_simd_level(SimdLevel level) noexcept;

[[nodiscard]] const ClipKernels& baseline_clip_kernels() noexcept;
#if defined(__x86_64__) || defined(_M_X64)
[[nodiscard]] const ClipKernels& avx2_fma_clip_kernels() noexcept;
#endif
