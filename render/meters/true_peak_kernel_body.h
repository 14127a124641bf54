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
// The factors the meter uses (8, 4, 2, 1) have 7, 3, 1 and no phases.
#pragma once

#include "meters/true_peak_kernels.h"

#include <xsimd/xsimd.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The phases are a constant, so their sums run side by side, each weight a
// vector in memory: the loop is bound by multiply-add throughput, not latency.
template <class A, std::size_t PHASES>
float oversampled_peak(const float* samples, std::size_t count, const float* weights) noexcept {
    using F = xsimd::batch<float, A>;
    constexpr std::size_t LANES = F::size;
    const float* first = samples - TRUE_PEAK_BEFORE;
    std::array<std::array<F, TRUE_PEAK_TAPS>, PHASES> weight;
    for (std::size_t p = 0; p < PHASES; ++p)
        for (std::size_t j = 0; j < TRUE_PEAK_TAPS; ++j) weight[p][j] = F(weights[p * TRUE_PEAK_TAPS + j]);
    F largest(0.0f);
    std::size_t i = 0;
    for (; i + LANES <= count; i += LANES) {
        std::array<F, PHASES> value;
        for (std::size_t p = 0; p < PHASES; ++p) value[p] = F(0.0f);
#pragma GCC unroll 16
        for (std::size_t j = 0; j < TRUE_PEAK_TAPS; ++j) {
            const F x = F::load_unaligned(first + i + j);
            if (j == TRUE_PEAK_BEFORE) largest = xsimd::max(largest, xsimd::abs(x));
#pragma GCC unroll 8
            for (std::size_t p = 0; p < PHASES; ++p) value[p] = xsimd::fma(x, weight[p][j], value[p]);
        }
        for (std::size_t p = 0; p < PHASES; ++p) largest = xsimd::max(largest, xsimd::abs(value[p]));
    }
    alignas(A::alignment()) float lanes[LANES];
    largest.store_aligned(lanes);
    float peak = *std::max_element(lanes, lanes + LANES);
    for (; i < count; ++i) {
        peak = std::max(peak, std::fabs(samples[i]));
        for (std::size_t p = 0; p < PHASES; ++p) {
            float value = 0.0f;
            for (std::size_t j = 0; j < TRUE_PEAK_TAPS; ++j)
                value = std::fma(first[i + j], weights[p * TRUE_PEAK_TAPS + j], value);
            peak = std::max(peak, std::fabs(value));
        }
    }
    return peak;
}

template <class A>
float true_peak(const float* samples, std::size_t count, const float* weights, std::size_t phases) noexcept {
    switch (phases) {
        case 7:
            return oversampled_peak<A, 7>(samples, count, weights);
        case 3:
            return oversampled_peak<A, 3>(samples, count, weights);
        case 1:
            return oversampled_peak<A, 1>(samples, count, weights);
        default:
            return oversampled_peak<A, 0>(samples, count, weights);
    }
}

template <class A>
constexpr TruePeakKernels true_peak_table(std::string_view name) {
    return {name, &true_peak<A>};
}

}  // namespace
