// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The true-peak meter's interpolator: one table per instruction set, the same
// arithmetic compiled for each (true_peak_kernel_body.h), chosen at run time
// by the CPU's features (simd/simd_level.h) as the clip kernels are.
#pragma once

#include "simd/simd_level.h"

#include <cstddef>
#include <string_view>

// Input samples each interpolated value is computed from: the band-limited
// reconstruction is a windowed sinc over this many neighbours.
inline constexpr std::size_t TRUE_PEAK_TAPS = 12;
// Neighbours before the sample a value follows; TAPS - BEFORE - 1 come after it.
inline constexpr std::size_t TRUE_PEAK_BEFORE = TRUE_PEAK_TAPS / 2 - 1;

struct TruePeakKernels {
    std::string_view name;
    // The largest magnitude among samples[0, count) and the `phases` values
    // interpolated after each of them, phase p's weights at
    // weights[p × TAPS, (p + 1) × TAPS). Reads samples[-BEFORE, count + TAPS - BEFORE - 1).
    float (*peak)(const float* samples, std::size_t count, const float* weights, std::size_t phases) noexcept;
};

[[nodiscard]] const TruePeakKernels& true_peak_kernels(SimdLevel level) noexcept;

[[nodiscard]] const TruePeakKernels& baseline_true_peak_kernels() noexcept;
#if defined(__x86_64__) || defined(_M_X64)
[[nodiscard]] const TruePeakKernels& avx2_fma_true_peak_kernels() noexcept;
#endif
