// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "band_limited_waveform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Tabulates windowed sinc weights and uses them to find the highest point of the waveform between
// samples. The search evaluates a coarse grid, refines around its high local maxima, and fits a
// parabola to the best fine point. Both functions rely on the same row layout: weight j belongs to
// the sample at centre - half + 1 + j.
SincRows sinc_rows(long half) {
    constexpr double PI = std::numbers::pi;
    SincRows rows{half, (static_cast<std::size_t>(2 * half) + 3) / 4 * 4, {}};
    rows.weights.assign(SincRows::PHASES * rows.taps, 0.0);
    for (std::size_t phase = 0; phase < SincRows::PHASES; ++phase)
        for (long k = -half + 1; k <= half; ++k) {
            const double d = static_cast<double>(phase) / SincRows::PHASES - static_cast<double>(k);
            rows.weights[phase * rows.taps + static_cast<std::size_t>(k + half - 1)] =
                d == 0.0 ? 1.0
                         : std::sin(PI * d) / (PI * d) * (0.5 + 0.5 * std::cos(PI * d / static_cast<double>(half)));
        }
    return rows;
}

double band_limited_peak(const SincRows& rows, const float* x, long frames, std::size_t stride, long first, long last) {
    constexpr std::size_t PHASES = SincRows::PHASES, QUARTER = PHASES / 4;
    // The range is clamped to existing samples; an empty one has a peak of 0.
    first = std::max(first, 0L), last = std::min(last, frames - 1);
    if (last < first) return 0.0;
    // padded[j] is x[(first - half + 1 + j) × stride], zero outside the samples.
    std::vector<double> padded(static_cast<std::size_t>(last - first + 1) + rows.taps, 0.0);
    for (std::size_t j = 0; j < padded.size(); ++j)
        if (const long n = first - rows.half + 1 + static_cast<long>(j); n >= 0 && n < frames)
            padded[j] = x[static_cast<std::size_t>(n) * stride];
    // |waveform| at first + position / 32.
    const auto at = [&](std::size_t position) {
        const double* s = &padded[position / PHASES];
        const double* w = &rows.weights[position % PHASES * rows.taps];
        // Four running sums: independent additions, not one long chain.
        double sum[4] = {0.0, 0.0, 0.0, 0.0};
        for (std::size_t k = 0; k < rows.taps; k += 4)
            for (std::size_t j = 0; j < 4; ++j) sum[j] += s[k + j] * w[k + j];
        return std::fabs((sum[0] + sum[1]) + (sum[2] + sum[3]));
    };
    // Four points per sample interval plus the closing one: first 0 and last 10 give 41.
    std::vector<double> grid(4 * static_cast<std::size_t>(last - first) + 1);
    for (std::size_t i = 0; i < grid.size(); ++i) grid[i] = at(i * QUARTER);
    const double largest = *std::max_element(grid.begin(), grid.end());
    double peak = largest;
    for (std::size_t i = 1; i + 1 < grid.size(); ++i) {
        // Equal neighbours do not rule a point out, so flat tops are refined as well.
        if (grid[i] < largest * 0.89 || grid[i] < grid[i - 1] || grid[i] < grid[i + 1]) continue;
        // fine[m] is the waveform at (i × 8 + m - 8) / 32: its ends and middle are the quarter grid's.
        double fine[2 * QUARTER + 1];
        for (std::size_t m = 0; m <= 2 * QUARTER; ++m)
            fine[m] = m % QUARTER == 0 ? grid[i + m / QUARTER - 1] : at(i * QUARTER + m - QUARTER);
        // The two ends are left out of the search so that `best` has a neighbour on each side.
        const auto best = static_cast<std::size_t>(std::max_element(fine + 1, fine + 2 * QUARTER) - fine);
        const double a = fine[best - 1], b = fine[best], c = fine[best + 1];
        const double curvature = a - 2.0 * b + c;
        // The vertex of the parabola through a, b and c: 0.8, 1.0 and 0.9 have curvature -0.3 and
        // give 1 + 0.01 / 2.4, about 1.0042. Without a downward curve there is no such vertex, and
        // b itself counts.
        peak = std::max(peak, curvature < 0.0 ? b - (a - c) * (a - c) / (8.0 * curvature) : b);
    }
    return peak;
}
