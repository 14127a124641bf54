// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The true-peak interpolator, written once against xsimd's batch types. Each
// true_peak_kernels_<level>.cpp includes this file and instantiates
// `true_peak_table` for one instruction set; everything here has internal
// linkage, so code compiled for a wider instruction set never stands in for
// the baseline's.
//
// A batch holds consecutive samples, so every weight is one broadcast; the
// mirrored sums and differences are formed once per tap and shared by all
// phases (true_peak_kernels.h).
#pragma once

#include "true_peak_kernels.h"

#include <xsimd/xsimd.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

namespace {

template <class V>
V load_at(const float* p) noexcept {
    if constexpr (std::is_same_v<V, float>)
        return *p;
    else
        return V::load_unaligned(p);
}

template <class V>
V magnitude(V v) noexcept {
    if constexpr (std::is_same_v<V, float>)
        return std::fabs(v);
    else
        return xsimd::abs(v);
}

template <class V>
V larger(V a, V b) noexcept {
    if constexpr (std::is_same_v<V, float>)
        return std::max(a, b);
    else
        return xsimd::max(a, b);
}

template <class V>
V multiply_add(V a, V b, V c) noexcept {
    if constexpr (std::is_same_v<V, float>)
        return std::fma(a, b, c);
    else
        return xsimd::fma(a, b, c);
}

// The largest magnitude among the sample at `at` and the values after it,
// for values of type V at the samples from `at` on; weight(i) is the i-th
// weight of the layout, as a V.
template <class V, std::size_t FACTOR, class Weight>
V interpolated_peak(const float* at, const Weight& weight) noexcept {
    constexpr std::size_t PAIRS = FACTOR > 1 ? FACTOR / 2 - 1 : 0;
    constexpr std::size_t HALF = TRUE_PEAK_HALF;
    const float* first = at - TRUE_PEAK_BEFORE;
    V largest = magnitude(load_at<V>(at));
    if constexpr (FACTOR > 1) {
        std::array<V, PAIRS + 1> sum;
        std::array<V, PAIRS> difference;
        sum.fill(V(0.0f));
        difference.fill(V(0.0f));
#pragma GCC unroll 24
        for (std::size_t j = 0; j < HALF; ++j) {
            const V a = load_at<V>(first + j);
            const V b = load_at<V>(first + TRUE_PEAK_TAPS - 1 - j);
            const V s = a + b;
            const V d = a - b;
#pragma GCC unroll 8
            for (std::size_t k = 0; k < PAIRS; ++k) {
                sum[k] = multiply_add(s, weight(2 * k * HALF + j), sum[k]);
                difference[k] = multiply_add(d, weight((2 * k + 1) * HALF + j), difference[k]);
            }
            sum[PAIRS] = multiply_add(s, weight(2 * PAIRS * HALF + j), sum[PAIRS]);
        }
        for (std::size_t k = 0; k < PAIRS; ++k)
            largest = larger(largest, magnitude(sum[k]) + magnitude(difference[k]));
        largest = larger(largest, magnitude(sum[PAIRS]));
    }
    return largest;
}

template <class A, std::size_t FACTOR>
float oversampled_peak(const float* samples, std::size_t count, const float* weights) noexcept {
    using F = xsimd::batch<float, A>;
    constexpr std::size_t LANES = F::size;
    constexpr std::size_t WEIGHTS = true_peak_weight_count(FACTOR);
    // Broadcast once per call, not once per sample.
    std::array<F, WEIGHTS> broadcast;
    for (std::size_t i = 0; i < WEIGHTS; ++i) broadcast[i] = F(weights[i]);
    const auto vector_weight = [&](std::size_t i) { return broadcast[i]; };
    const auto scalar_weight = [&](std::size_t i) { return weights[i]; };
    F largest(0.0f);
    std::size_t i = 0;
    for (; i + LANES <= count; i += LANES)
        largest = xsimd::max(largest, interpolated_peak<F, FACTOR>(samples + i, vector_weight));
    alignas(A::alignment()) float lanes[LANES];
    largest.store_aligned(lanes);
    float peak = *std::max_element(lanes, lanes + LANES);
    for (; i < count; ++i) peak = std::max(peak, interpolated_peak<float, FACTOR>(samples + i, scalar_weight));
    return peak;
}

template <class A>
float true_peak(const float* samples, std::size_t count, const float* weights, std::size_t factor) noexcept {
    switch (factor) {
        case 16:
            return oversampled_peak<A, 16>(samples, count, weights);
        case 8:
            return oversampled_peak<A, 8>(samples, count, weights);
        case 4:
            return oversampled_peak<A, 4>(samples, count, weights);
        case 2:
            return oversampled_peak<A, 2>(samples, count, weights);
        default:
            return oversampled_peak<A, 1>(samples, count, weights);
    }
}

template <class A>
constexpr TruePeakKernels true_peak_table(std::string_view name) {
    return {name, &true_peak<A>};
}

}  // namespace
