// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// TruePeakMeter against the peak of the waveform the samples describe,
// reconstructed here by a long windowed sinc on a fine grid; and LoudnessMeter,
// which pairs it with libebur128, against libebur128 measuring alone.
#include "meters/true_peak_meter.h"
#include "meters/loudness_meter.h"
#include "simd_levels.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double PI = std::numbers::pi;

double decibels(double linear) { return 20.0 * std::log10(linear); }

// The band-limited waveform at time t (in samples): sinc interpolation over
// 2 × 2048 neighbours under a Hann window, whose transition is a thousandth
// of the rate wide: flat far past the tones tested. Zero outside the samples.
double reconstructed(const std::vector<float>& x, double t) {
    constexpr long HALF = 2048;
    const auto centre = static_cast<long>(std::floor(t));
    const double sine_t = std::sin(PI * t);
    double sum = 0.0;
    for (long n = std::max(0L, centre - HALF + 1); n <= std::min<long>(static_cast<long>(x.size()) - 1, centre + HALF);
         ++n) {
        const double d = t - static_cast<double>(n);
        // sin(π(t − n)) = ±sin(πt)
        const double sinc = d == 0.0 ? 1.0 : (n % 2 == 0 ? sine_t : -sine_t) / (PI * d);
        const double window = 0.5 + 0.5 * std::cos(PI * d / static_cast<double>(HALF));
        sum += x[static_cast<std::size_t>(n)] * sinc * window;
    }
    return std::fabs(sum);
}

// The waveform's peak: a 1/16-sample grid around each of the largest samples
// (a steady tone peaks near any of them; noise needs more), then a
// golden-section search around the grid's best point.
double reconstructed_peak(const std::vector<float>& x, std::size_t largest_samples) {
    std::vector<std::size_t> order(x.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const std::size_t candidates = std::min(largest_samples, x.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<long>(candidates), order.end(),
                      [&](std::size_t a, std::size_t b) { return std::fabs(x[a]) > std::fabs(x[b]); });
    double peak = 0.0;
    for (std::size_t c = 0; c < candidates; ++c) {
        double best_t = static_cast<double>(order[c]);
        double best = reconstructed(x, best_t);
        for (int step = -16; step <= 16; ++step) {
            const double t = static_cast<double>(order[c]) + step / 16.0;
            if (const double v = reconstructed(x, t); v > best) best = v, best_t = t;
        }
        const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
        double a = best_t - 1.0 / 16, b = best_t + 1.0 / 16;
        for (int i = 0; i < 30; ++i) {
            const double m1 = b - golden * (b - a), m2 = a + golden * (b - a);
            if (reconstructed(x, m1) > reconstructed(x, m2))
                b = m2;
            else
                a = m1;
        }
        peak = std::max({peak, best, reconstructed(x, (a + b) / 2)});
    }
    return peak;
}

// One second of a tone at -1 dBFS, faded in and out over 50 ms (raised cosine).
std::vector<float> faded_tone(double frequency, int rate, double phase_degrees) {
    const auto frames = static_cast<std::size_t>(rate);
    const auto fade = static_cast<std::size_t>(rate / 20);
    std::vector<float> x(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t edge = std::min(i, frames - 1 - i);
        const double envelope =
            edge < fade ? 0.5 - 0.5 * std::cos(PI * static_cast<double>(edge) / static_cast<double>(fade)) : 1.0;
        x[i] =
            static_cast<float>(std::pow(10.0, -1.0 / 20.0) * envelope *
                               std::sin(2 * PI * frequency * static_cast<double>(i) / rate + phase_degrees * PI / 180));
    }
    return x;
}

double metered_peak(const std::vector<float>& mono, int channels, int rate, SimdLevel level, std::size_t block) {
    std::vector<float> interleaved;
    for (float v : mono)
        for (int c = 0; c < channels; ++c) interleaved.push_back(c == channels - 1 ? v : 0.5f * v);
    TruePeakMeter meter(channels, rate, level);
    const std::size_t frames = mono.size();
    for (std::size_t start = 0; start < frames; start += block)
        meter.add(interleaved.data() + start * static_cast<std::size_t>(channels), std::min(block, frames - start));
    return meter.peak();
}

struct ToneCase {
    int rate;
    double frequency;
    double phase_degrees;
};

std::string tone_name(const ToneCase& c) {
    return std::to_string(c.rate) + " Hz, " + std::to_string(c.frequency) + " Hz tone, phase " +
           std::to_string(c.phase_degrees);
}

std::vector<ToneCase> tone_cases() {
    std::vector<ToneCase> cases;
    for (int rate : {44100, 48000}) {
        // Phases where the samples straddle the peaks, and where a 4× grid misses them most.
        for (double divisor : {4.0, 6.0, 8.0})
            for (double phase : {0.0, 11.25, 22.5, 45.0, 60.0, 80.0}) cases.push_back({rate, rate / divisor, phase});
        for (double phase : {0.0, 45.0, 90.0}) cases.push_back({rate, 997.0, phase});
    }
    return cases;
}

class TruePeakMeterTest : public SimdLevelTest {};

TEST_P(TruePeakMeterTest, ReadsTonesWithinATenthOfADecibelOfTheirReconstructedPeak) {
    for (const ToneCase& c : tone_cases()) {
        const std::vector<float> tone = faded_tone(c.frequency, c.rate, c.phase_degrees);
        const double truth = decibels(reconstructed_peak(tone, 4));
        const double read = decibels(metered_peak(tone, 2, c.rate, GetParam(), 4096));
        EXPECT_NEAR(read, truth, 0.1) << tone_name(c);
    }
}

// The samples that wait for their successors at the end of a block, and the
// waveform after the last sample, count whatever the blocks.
TEST_P(TruePeakMeterTest, ReadsTheSameInAnyBlocks) {
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    std::vector<float> x(3000);
    for (float& v : x) v = noise(random);
    // A peak between samples at the very end: a quarter-rate tone at 45°, cut off.
    for (std::size_t i = x.size() - 8; i < x.size(); ++i)
        x[i] = static_cast<float>(0.9 * std::sin(PI / 2 * static_cast<double>(i) + PI / 4));
    const double whole = metered_peak(x, 1, 48000, GetParam(), x.size());
    for (std::size_t block : {1u, 5u, 11u, 12u, 64u, 1000u})
        EXPECT_DOUBLE_EQ(metered_peak(x, 1, 48000, GetParam(), block), whole) << block << "-frame blocks";
    EXPECT_NEAR(decibels(whole), decibels(reconstructed_peak(x, 16)), 0.1);
}

TEST_P(TruePeakMeterTest, LeavesOutSamplesThatAreNotFinite) {
    std::vector<float> x = faded_tone(1000.0, 48000, 0.0);
    const double clean = metered_peak(x, 2, 48000, GetParam(), 512);
    x[1000] = NAN;
    x[2000] = INFINITY;
    x[3000] = -INFINITY;
    const double read = metered_peak(x, 2, 48000, GetParam(), 512);
    EXPECT_TRUE(std::isfinite(read));
    EXPECT_NEAR(read, clean, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Levels, TruePeakMeterTest, SIMD_LEVELS, simd_level_test_name);

TEST(TruePeakMeter, ReadsSilenceAsZero) {
    TruePeakMeter meter(2, 48000);
    std::vector<float> zeros(2048, 0.0f);
    meter.add(zeros.data(), 1024);
    EXPECT_EQ(meter.peak(), 0.0);
    EXPECT_EQ(TruePeakMeter(1, 44100).peak(), 0.0);
}

// Programme-like stereo: noise whose level steps every two seconds, so the
// gates and the range have work to do.
std::vector<float> stepped_noise(int rate, double seconds) {
    std::mt19937 random(11);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    const double levels[] = {-18.0, -30.0, -24.0, -12.0, -40.0, -21.0};
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> x(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double level = levels[(i / (2 * static_cast<std::size_t>(rate))) % std::size(levels)];
        const auto gain = static_cast<float>(std::pow(10.0, level / 20.0));
        x[2 * i] = gain * noise(random);
        x[2 * i + 1] = gain * noise(random);
    }
    return x;
}

TEST(LoudnessMeter, AgreesWithLibebur128AloneWithinAHundredthOfALoudnessUnit) {
    for (int rate : {44100, 48000}) {
        const std::vector<float> x = stepped_noise(rate, 30.0);
        const std::size_t frames = x.size() / 2;
        ebur128_state* reference = ebur128_init(2, static_cast<unsigned long>(rate),
                                                EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
        ASSERT_NE(reference, nullptr);
        LoudnessMeter meter(2, rate);
        for (std::size_t start = 0; start < frames; start += 1000) {
            const std::size_t count = std::min<std::size_t>(1000, frames - start);
            ASSERT_EQ(ebur128_add_frames_float(reference, x.data() + 2 * start, count), EBUR128_SUCCESS);
            meter.add(x.data() + 2 * start, count);
        }
        double integrated = 0.0, range = 0.0;
        ebur128_loudness_global(reference, &integrated);
        ebur128_loudness_range(reference, &range);
        ebur128_destroy(&reference);
        const Loudness l = meter.result();
        EXPECT_NEAR(l.integrated_lufs, integrated, 0.01) << rate;
        ASSERT_TRUE(l.range_lu.has_value());
        EXPECT_NEAR(*l.range_lu, range, 0.01) << rate;
        EXPECT_GT(*l.range_lu, 5.0) << "the steps must spread the range";
    }
}

TEST(LoudnessMeter, IntegratedOnlyMeasuresNoRangeAndNoPeak) {
    const std::vector<float> x = stepped_noise(48000, 10.0);
    LoudnessMeter all(2, 48000);
    LoudnessMeter integrated(2, 48000, LoudnessMeter::Figures::IntegratedOnly);
    all.add(x.data(), x.size() / 2);
    integrated.add(x.data(), x.size() / 2);
    EXPECT_NEAR(integrated.result().integrated_lufs, all.result().integrated_lufs, 1e-9);
    EXPECT_FALSE(integrated.result().range_lu.has_value());
    EXPECT_TRUE(std::isinf(integrated.result().true_peak_dbtp));
}

}  // namespace
