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

#include "meters/true_peak_kernels.h"

#include <xsimd/xsimd.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <utility>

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

// Phase p's pair, as a V: the larger magnitude of its values, |S| + |D|
// (true_peak_kernels.h); p = FACTOR / 2, its own mirror image, is |S|.
template <class V, std::size_t FACTOR, std::size_t P, class Weight>
V pair_peak(const V* sums, const V* differences, const Weight& weight) noexcept {
    constexpr std::size_t HALF = TRUE_PEAK_HALF;
    // Weights of phase P: 2 (P − 1) HALF-blocks before it.
    constexpr std::size_t FIRST = 2 * (P - 1) * HALF;
    V sum(0.0f), difference(0.0f);
#pragma GCC unroll 22
    for (std::size_t j = 0; j < HALF; ++j) {
        sum = multiply_add(sums[j], weight(FIRST + j), sum);
        if constexpr (2 * P < FACTOR) difference = multiply_add(differences[j], weight(FIRST + HALF + j), difference);
    }
    if constexpr (2 * P < FACTOR)
        return magnitude(sum) + magnitude(difference);
    else
        return magnitude(sum);
}

// The phases p = P + 1 whose place on the quarter-sample grid is `ON_GRID`
// (p a multiple of STEP) or off it.
template <class V, std::size_t FACTOR, std::size_t STEP, bool ON_GRID, std::size_t... P, class Weight>
V phases_peak(const V* sums, const V* differences, const Weight& weight, std::index_sequence<P...>) noexcept {
    V largest(0.0f);
    ((largest = ((P + 1) % STEP == 0) == ON_GRID ? larger(largest, pair_peak<V, FACTOR, P + 1>(sums, differences, weight))
                                                  : largest),
     ...);
    return largest;
}

// The mirrored sums and differences of the neighbourhood of the sample at `at`.
template <class V>
void mirrored(const float* at, V* sums, V* differences) noexcept {
    const float* first = at - TRUE_PEAK_BEFORE;
#pragma GCC unroll 22
    for (std::size_t j = 0; j < TRUE_PEAK_HALF; ++j) {
        const V a = load_at<V>(first + j);
        const V b = load_at<V>(first + TRUE_PEAK_TAPS - 1 - j);
        sums[j] = a + b;
        differences[j] = a - b;
    }
}

// The largest magnitude among the samples from `at` and the values after
// them. From a factor of 8 on, the values on a quarter-sample grid come
// first, and the others only where that grid comes within TRUE_PEAK_REFINE
// of `floor`: the waveform's largest magnitudes lie there.
template <class V, std::size_t FACTOR, class Weight>
V interpolated_peak(const float* at, const Weight& weight, V floor) noexcept {
    V largest = magnitude(load_at<V>(at));
    if constexpr (FACTOR > 1) {
        std::array<V, TRUE_PEAK_HALF> sums, differences;
        mirrored(at, sums.data(), differences.data());
        constexpr auto PHASES = std::make_index_sequence<FACTOR / 2>{};  // p = 1 … FACTOR / 2
        constexpr std::size_t STEP = FACTOR >= 8 ? FACTOR / 4 : 1;
        largest = larger(largest, phases_peak<V, FACTOR, STEP, true>(sums.data(), differences.data(), weight, PHASES));
        if constexpr (STEP > 1) {
            bool near;
            if constexpr (std::is_same_v<V, float>)
                near = largest >= floor;
            else
                near = xsimd::any(largest >= floor);
            if (near)
                largest = larger(largest,
                                 phases_peak<V, FACTOR, STEP, false>(sums.data(), differences.data(), weight, PHASES));
        }
    }
    return largest;
}

template <class A, std::size_t FACTOR>
float oversampled_peak(const float* samples, std::size_t count, const float* weights, float floor) noexcept {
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
        largest = xsimd::max(largest, interpolated_peak<F, FACTOR>(samples + i, vector_weight, F(floor)));
    alignas(A::alignment()) float lanes[LANES];
    largest.store_aligned(lanes);
    float peak = *std::max_element(lanes, lanes + LANES);
    for (; i < count; ++i) peak = std::max(peak, interpolated_peak<float, FACTOR>(samples + i, scalar_weight, floor));
    return peak;
}

template <class A>
float true_peak(const float* samples, std::size_t count, const float* weights, std::size_t factor,
                float floor) noexcept {
    switch (factor) {
        case 16:
            return oversampled_peak<A, 16>(samples, count, weights, floor);
        case 8:
            return oversampled_peak<A, 8>(samples, count, weights, floor);
        case 4:
            return oversampled_peak<A, 4>(samples, count, weights, floor);
        case 2:
            return oversampled_peak<A, 2>(samples, count, weights, floor);
        default:
            return oversampled_peak<A, 1>(samples, count, weights, floor);
    }
}

template <class A>
constexpr TruePeakKernels true_peak_table(std::string_view name) {
    return {name, &true_peak<A>};
}

}  // namespace
