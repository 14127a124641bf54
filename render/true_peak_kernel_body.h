// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The true-peak interpolator, written once against xsimd's batch types. Each
// true_peak_kernels_<level>.cpp includes this file and instantiates
// `true_peak_table` for one instruction set; everything here has internal
// linkage, so code compiled for a wider instruction set never stands in for
// the baseline's.
//
// A batch holds consecutive samples, so every weight is one broadcast and
// each phase is TAPS multiply-adds over shifted loads of the same samples.
#pragma once

#include "true_peak_kernels.h"

#include <xsimd/xsimd.hpp>

#include <algorithm>
#include <cmath>

namespace {

template <class A>
float oversampled_peak(const float* samples, std::size_t count, const float* weights, std::size_t phases) noexcept {
    using F = xsimd::batch<float, A>;
    constexpr std::size_t LANES = F::size;
    const float* first = samples - TRUE_PEAK_BEFORE;
    F largest(0.0f);
    std::size_t i = 0;
    for (; i + LANES <= count; i += LANES) {
        F window[TRUE_PEAK_TAPS];
        for (std::size_t j = 0; j < TRUE_PEAK_TAPS; ++j) window[j] = F::load_unaligned(first + i + j);
        largest = xsimd::max(largest, xsimd::abs(window[TRUE_PEAK_BEFORE]));
        for (std::size_t p = 0; p < phases; ++p) {
            const float* w = weights + p * TRUE_PEAK_TAPS;
            F value = window[0] * F(w[0]);
            for (std::size_t j = 1; j < TRUE_PEAK_TAPS; ++j) value = xsimd::fma(window[j], F(w[j]), value);
            largest = xsimd::max(largest, xsimd::abs(value));
        }
    }
    alignas(A::alignment()) float lanes[LANES];
    largest.store_aligned(lanes);
    float peak = *std::max_element(lanes, lanes + LANES);
    for (; i < count; ++i) {
        peak = std::max(peak, std::fabs(samples[i]));
        for (std::size_t p = 0; p < phases; ++p) {
            const float* w = weights + p * TRUE_PEAK_TAPS;
            float value = first[i] * w[0];
            for (std::size_t j = 1; j < TRUE_PEAK_TAPS; ++j) value = std::fma(first[i + j], w[j], value);
            peak = std::max(peak, std::fabs(value));
        }
    }
    return peak;
}

template <class A>
constexpr TruePeakKernels true_peak_table(std::string_view name) {
    return {name, &oversampled_peak<A>};
}

}  // namespace
