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
inline constexpr std::size_t TRUE_PEAK_TAPS = 44;
// Neighbours before the sample a value follows; TAPS - BEFORE - 1 come after it.
inline constexpr std::size_t TRUE_PEAK_BEFORE = TRUE_PEAK_TAPS / 2 - 1;
inline constexpr std::size_t TRUE_PEAK_HALF = TRUE_PEAK_TAPS / 2;

// Phase p of a factor (1 … factor − 1) interpolates at p / factor of a sample
// past its sample, and phase factor − p is its mirror image: its weights are
// phase p's in reverse. So each pair is computed from the sums s[j] and
// differences d[j] of the samples j and TAPS − 1 − j of the neighbourhood:
// S = Σ sum[j] s[j] and D = Σ difference[j] d[j] over the first half, the
// pair's values S + D and S − D, the larger magnitude |S| + |D|.
// The weights for a factor: for p = 1 … factor / 2 − 1, HALF `sum` weights
// (w[j] + w[TAPS − 1 − j]) / 2, then HALF `difference` weights
// (w[j] − w[TAPS − 1 − j]) / 2; then the middle phase (p = factor / 2, its
// own mirror image) as HALF `sum` weights alone.
// Between the points of a quarter-sample grid, a waveform band-limited to
// 0.55 of the rate (the interpolator's stopband) falls at most to
// cos(π · 0.55 / 4) = 0.908 of its largest magnitude nearby: the finer grid
// is computed only where that one reaches this much of the peak so far.
inline constexpr float TRUE_PEAK_REFINE = 0.9f;

[[nodiscard]] constexpr std::size_t true_peak_weight_count(std::size_t factor) noexcept {
    return factor < 2 ? 0 : (factor - 1) * TRUE_PEAK_HALF;
}

struct TruePeakKernels {
    std::string_view name;
    // The largest magnitude among samples[0, count) and the factor − 1 values
    // interpolated after each of them, the weights laid out as above, for a
    // factor of 16, 8, 4, 2 or 1; exact at least where it is at or above
    // `floor` / TRUE_PEAK_REFINE. Reads samples[-BEFORE, count + TAPS - BEFORE - 1).
    float (*peak)(const float* samples, std::size_t count, const float* weights, std::size_t factor,
                  float floor) noexcept;
};

[[nodiscard]] const TruePeakKernels& true_peak_kernels(SimdLevel level) noexcept;

[[nodiscard]] const TruePeakKernels& baseline_true_peak_kernels() noexcept;
#if defined(__x86_64__) || defined(_M_X64)
[[nodiscard]] const TruePeakKernels& avx2_fma_true_peak_kernels() noexcept;
#endif
