// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The clipper's kernels, written once against xsimd's batch types. Each
// clip_kernels_<level>.cpp includes this file and instantiates `kernel_table`
// for one instruction set; everything here has internal linkage, so code
// compiled for a wider instruction set never stands in for the baseline's.
//
// Per sample, with x = v × G:
//   soft = tanh(x / T) × T, evaluated as x × R(u²) with u = x × (1/T) and
//          R(t) ≈ tanh(√t) / √t a rational function (its error is a tested
//          property), ±T once tanh rounds to ±1, and held in [-T, T];
//   hard = min(T, max(-T, x));
//   y = (soft − hard) × s + hard, two roundings as written.
// A NaN input reaches `soft` and so the output; ±0 gives +0 as the plain
// formula does. Frames short of a full batch run through a padded batch, so
// every frame gets the same arithmetic.
#pragma once

#include "lib/clip_kernels.h"

#include <xsimd/xsimd.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

// tanh(u) / u = P(u²) / Q(u²) within 1.4e-9 (relative) for |u| < 9.02.
constexpr float TANH_P[] = {0.99999999871389995543f,     0.13679895571459943717f,   0.0038683026600912130303f,
                            0.000028006916895763296375f, 3.0583594121329641326e-8f, -1.2202309965579509392e-11f};
constexpr float TANH_Q[] = {1.0f, 0.47013227643332882246f, 0.027245748662796640194f, 0.00039385855643281782826f,
                            1.2873269950647706734e-6f};
// From here on tanh(u) rounds to 1 in single precision.
constexpr float TANH_SATURATION_SQUARED = 9.02f * 9.02f;

// 10^r = 1 + r × (C1 + r × (C2 + …)) for |r| ≤ log10(2) / 2: ln(10)^k / k!.
constexpr float EXP10_C[] = {2.302585092994045684f,   2.6509490552391990053f, 2.0346785922934761968f,
                             1.1712551489122669632f,  0.5393829291955814102f, 0.2069958486968680967f,
                             0.068089365074437062365f};
constexpr float LOG2_10 = 3.3219280948873623479f;
constexpr float LOG10_2_HI = 0.301025390625f;  // 16 bits: n × HI is exact
constexpr float LOG10_2_LO = 4.6050389811952137389e-6f;
constexpr float SILENT_DB = -100.0f;

template <class A>
using Floats = xsimd::batch<float, A>;
template <class A>
using Ints = xsimd::batch<std::int32_t, A>;

// a / b correctly rounded, as x86's division is. xsimd's NEON division is a
// reciprocal estimate refined twice, which is not; AArch64 has the instruction.
template <class A>
Floats<A> divide(Floats<A> a, Floats<A> b) noexcept {
#if defined(__aarch64__)
    if constexpr (std::is_same_v<A, xsimd::neon64>) return vdivq_f32(a, b);
#endif
    return a / b;
}

template <class A, std::size_t N>
Floats<A> horner(Floats<A> t, const float (&c)[N]) noexcept {
    Floats<A> acc(c[N - 1]);
    for (std::size_t i = N - 1; i-- > 0;) acc = xsimd::fma(acc, t, Floats<A>(c[i]));
    return acc;
}

// 10^e: Cody–Waite reduction to 2^n × 10^r, then 2^n in two exact halves so
// results that overflow or fall into the subnormals round once.
template <class A>
Floats<A> exp10(Floats<A> e) noexcept {
    using F = Floats<A>;
    F n = xsimd::nearbyint(e * F(LOG2_10));
    n = xsimd::min(xsimd::max(n, F(-160.0f)), F(160.0f));
    F r = xsimd::fnma(n, F(LOG10_2_HI), e);
    r = xsimd::fnma(n, F(LOG10_2_LO), r);
    const F power = F(1.0f) + r * horner<A>(r, EXP10_C);
    const Ints<A> whole = xsimd::to_int(n);
    const Ints<A> half = whole >> 1;
    const F scale_a = xsimd::bitwise_cast<F>((half + Ints<A>(127)) << 23);
    const F scale_b = xsimd::bitwise_cast<F>((whole - half + Ints<A>(127)) << 23);
    return power * scale_a * scale_b;
}

template <class A>
Floats<A> db_to_gain(Floats<A> db) noexcept {
    using F = Floats<A>;
    return xsimd::select(db > F(SILENT_DB), exp10<A>(db * F(0.05f)), F(0.0f));
}

template <class A>
Floats<A> clip(Floats<A> x, Floats<A> threshold, Floats<A> inverse, Floats<A> softness) noexcept {
    using F = Floats<A>;
    const F u = x * inverse;
    const F t = u * u;
    F soft = x * divide<A>(horner<A>(t, TANH_P), horner<A>(t, TANH_Q));
    soft = xsimd::select(t >= F(TANH_SATURATION_SQUARED), threshold | (x & F(-0.0f)), soft);
    // Second operands, so a NaN passes (x86 min/max return their second
    // operand when either is NaN; other instruction sets propagate it).
    soft = xsimd::max(-threshold, xsimd::min(threshold, soft));
    const F hard = xsimd::min(threshold, xsimd::max(-threshold, x));
    return (soft - hard) * softness + hard;
}

template <class A>
void to_scope(Floats<A> x, Floats<A> y, ScopeSample* scope, std::size_t count) noexcept {
    alignas(A::alignment()) float xs[Floats<A>::size];
    alignas(A::alignment()) float ys[Floats<A>::size];
    x.store_unaligned(xs);
    y.store_unaligned(ys);
    for (std::size_t i = 0; i < count; ++i) scope[i] = {xs[i], ys[i]};
}

// Runs `body(offset, floats_in, floats_out_count)` over [0, count) one batch
// at a time; the last, partial batch goes through a zero-padded copy.
template <class A, class Body>
void for_each_batch(float* samples, std::uint32_t count, Body&& body) noexcept {
    constexpr std::uint32_t LANES = Floats<A>::size;
    std::uint32_t i = 0;
    for (; i + LANES <= count; i += LANES) body(i, samples + i, LANES);
    if (i < count) {
        float padded[LANES] = {};
        std::memcpy(padded, samples + i, (count - i) * sizeof(float));
        body(i, padded, count - i);
        std::memcpy(samples + i, padded, (count - i) * sizeof(float));
    }
}

template <class A>
void clip_steady(const SteadyClip& clip_values, float* samples, std::uint32_t count, ScopeSample* scope) noexcept {
    using F = Floats<A>;
    const F gain(clip_values.gain);
    const F threshold(clip_values.threshold);
    const F inverse(1.0f / clip_values.threshold);
    const F softness(clip_values.softness);
    for_each_batch<A>(samples, count, [&](std::uint32_t offset, float* at, std::uint32_t valid) noexcept {
        const F x = F::load_unaligned(at) * gain;
        const F y = clip<A>(x, threshold, inverse, softness);
        y.store_unaligned(at);
        if (scope) to_scope<A>(x, y, scope + offset, valid);
    });
}

template <class A>
void clip_ramped(const RampedClip& clip_values, float* samples, std::uint32_t count, ScopeSample* scope) noexcept {
    using F = Floats<A>;
    constexpr std::uint32_t LANES = F::size;
    for_each_batch<A>(samples, count, [&](std::uint32_t offset, float* at, std::uint32_t valid) noexcept {
        // The partial batch reads its parameters padded too.
        float gain[LANES] = {};
        float threshold[LANES] = {};
        float softness[LANES] = {};
        const float* g = clip_values.gain + offset;
        const float* t = clip_values.threshold + offset;
        const float* s = clip_values.softness + offset;
        if (valid < LANES) {
            for (std::uint32_t i = 0; i < valid; ++i) {
                gain[i] = g[i];
                threshold[i] = t[i];
                softness[i] = s[i];
            }
            g = gain;
            t = threshold;
            s = softness;
        }
        const F thresholds = F::load_unaligned(t);
        const F x = F::load_unaligned(at) * F::load_unaligned(g);
        const F y = clip<A>(x, thresholds, divide<A>(F(1.0f), thresholds), F::load_unaligned(s));
        y.store_unaligned(at);
        if (scope) to_scope<A>(x, y, scope + offset, valid);
    });
}

// Each straight piece of the ramp as first + increment × i, exact in every
// lane; the piece's last, partial batch goes through a copy.
template <class A>
void segment_values(SmootherSegment& segment, float* values, std::uint32_t count) noexcept {
    using F = Floats<A>;
    constexpr std::uint32_t LANES = F::size;
    alignas(A::alignment()) float lanes[LANES];
    for (std::uint32_t i = 0; i < LANES; ++i) lanes[i] = static_cast<float>(i);
    const F lane = F::load_aligned(lanes);
    while (count > 0) {
        const RampPiece piece = segment.take(count);
        if (piece.increment == 0.0f) {
            std::fill_n(values, piece.length, piece.first);
        } else {
            const F first(piece.first), increment(piece.increment);
            std::uint32_t i = 0;
            for (; i + LANES <= piece.length; i += LANES)
                (first + (F(static_cast<float>(i)) + lane) * increment).store_unaligned(values + i);
            if (i < piece.length) {
                alignas(A::alignment()) float tail[LANES];
                (first + (F(static_cast<float>(i)) + lane) * increment).store_aligned(tail);
                std::memcpy(values + i, tail, (piece.length - i) * sizeof(float));
            }
        }
        values += piece.length;
        count -= piece.length;
    }
}

template <class A>
void db_to_gain_in_place(float* values, std::uint32_t count) noexcept {
    for_each_batch<A>(values, count, [](std::uint32_t, float* at, std::uint32_t) noexcept {
        db_to_gain<A>(Floats<A>::load_unaligned(at)).store_unaligned(at);
    });
}

template <class A>
constexpr ClipKernels kernel_table(std::string_view name) noexcept {
    return {name, clip_steady<A>, clip_ramped<A>, segment_values<A>, db_to_gain_in_place<A>};
}

}  // namespace
