// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The waveform that samples describe, for the tests' true-peak references:
// independent of the meters they check.
#pragma once

#include <cstddef>
#include <vector>

// Rows of Hann-windowed sinc weights over 2 × half neighbours, one row for
// each 1/32 of a sample: the waveform at centre + phase/32 is row phase's dot
// product with the samples centre - half + 1 … centre + half.
struct SincRows {
    static constexpr std::size_t PHASES = 32;
    long half;
    // 2 × half, rounded up to a multiple of four with zero weights.
    std::size_t taps;
    std::vector<double> weights;
};

SincRows sinc_rows(long half);

// The largest magnitude of the waveform through x[0], x[stride], …
// x[(frames - 1) × stride] between sample times first and last, with peaks
// anywhere there (a clipped waveform has thousands at its ceiling): the
// waveform on a quarter-sample grid; around each of the grid's local maxima
// within 1 dB of its largest, on a 1/32-sample grid over half a sample; then
// the parabola through the finer grid's best point and its neighbours, off by
// under 1e-5 of the height at 20 kHz and 44.1 kHz.
double band_limited_peak(const SincRows& rows, const float* x, long frames, std::size_t stride, long first, long last);
