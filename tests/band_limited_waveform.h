// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The waveform that samples describe, for the tests' true-peak references:
// independent of the meters they check.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

// The band-limited waveform at time t (in samples) through the samples
// x[0], x[stride], … x[(frames - 1) × stride]: sinc interpolation over
// 2 × half neighbours under a Hann window, zero outside the samples.
// sin(π(t − n)) is ±sin(πt), and the window's angle falls by π/half a
// neighbour: one sine and one rotation per point, not two calls a neighbour.
inline double band_limited_at(const float* x, long frames, std::size_t stride, double t, long half) {
    constexpr double PI = std::numbers::pi;
    const auto centre = static_cast<long>(std::floor(t));
    const long first = std::max(0L, centre - half + 1);
    const long last = std::min(frames - 1, centre + half);
    const double sine = std::sin(PI * t);
    const double step = PI / static_cast<double>(half);
    const double step_cos = std::cos(step), step_sin = std::sin(step);
    double window_cos = std::cos(step * (t - static_cast<double>(first)));
    double window_sin = std::sin(step * (t - static_cast<double>(first)));
    double sum = 0.0;
    for (long n = first; n <= last; ++n) {
        const double d = t - static_cast<double>(n);
        const double sinc = d == 0.0 ? 1.0 : (n % 2 == 0 ? sine : -sine) / (PI * d);
        sum += static_cast<double>(x[static_cast<std::size_t>(n) * stride]) * sinc * (0.5 + 0.5 * window_cos);
        const double next_cos = window_cos * step_cos + window_sin * step_sin;
        window_sin = window_sin * step_cos - window_cos * step_sin;
        window_cos = next_cos;
    }
    return sum;
}

// The largest value of f in [a, b], around a single maximum there: a
// golden-section search, one new point a step. Each step narrows the
// bracket to 0.618 of its width.
template <typename F>
double golden_section_max(F&& f, double a, double b, int steps) {
    const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
    double m1 = b - golden * (b - a), m2 = a + golden * (b - a);
    double f1 = f(m1), f2 = f(m2);
    for (int i = 0; i < steps; ++i) {
        if (f1 > f2) {
            b = m2, m2 = m1, f2 = f1;
            m1 = b - golden * (b - a), f1 = f(m1);
        } else {
            a = m1, m1 = m2, f1 = f2;
            m2 = a + golden * (b - a), f2 = f(m2);
        }
    }
    return std::max(f1, f2);
}
