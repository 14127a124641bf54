// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// TruePeakMeter against the peak of the waveform the samples describe,
// reconstructed here by a long windowed sinc on a fine grid; and LoudnessMeter,
// which pairs it with libebur128, against libebur128 measuring alone.
#include "meters/true_peak_meter.h"
#include "band_limited_waveform.h"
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

// The band-limited waveform's rows of weights: sinc interpolation over
// 2 × 2048 neighbours under a Hann window, whose transition is a thousandth
// of the rate wide: flat far past the tones tested.
const SincRows& long_sinc() {
    static const SincRows rows = sinc_rows(2048);
    return rows;
}

// The waveform's peak anywhere.
double reconstructed_peak_anywhere(const std::vector<float>& x) {
    const auto frames = static_cast<long>(x.size());
    return band_limited_peak(long_sinc(), x.data(), frames, 1, 0, frames - 1);
}

// The waveform's peak within a sample of the largest samples (a steady tone
// peaks near any of them; noise needs more).
double reconstructed_peak(const std::vector<float>& x, std::size_t largest_samples) {
    std::vector<std::size_t> order(x.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const std::size_t candidates = std::min(largest_samples, x.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<long>(candidates), order.end(),
                      [&](std::size_t a, std::size_t b) { return std::fabs(x[a]) > std::fabs(x[b]); });
    double peak = 0.0;
    for (std::size_t c = 0; c < candidates; ++c) {
        const auto at = static_cast<long>(order[c]);
        peak = std::max(peak, band_limited_peak(long_sinc(), x.data(), static_cast<long>(x.size()), 1, at - 1, at + 1));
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

// A tenth of a second of noise with a music-like spectrum (falling 6 dB an
// octave above 700 Hz at 44.1 kHz) pushed `drive` dB into a hard clip at
// -1 dBFS, then band-limited to 20 kHz as an oversampled clip's way back
// down leaves it: the clip's harmonics fill the band up to its edge.
std::vector<float> clipped_noise(unsigned seed, double drive_db) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    const double ceiling = std::pow(10.0, -1.0 / 20.0);
    const double gain = std::pow(10.0, drive_db / 20.0);
    std::vector<double> clipped(4410);
    double low = 0.0;
    for (double& v : clipped) {
        low = 0.9 * low + 0.1 * noise(random);
        // The noise's level is about 0.23 of full scale.
        v = std::clamp(gain * low / 0.23 * ceiling, -ceiling, ceiling);
    }
    // A Hann-windowed sinc lowpass over 2 × 512 samples, cut at 20.2 kHz.
    constexpr long HALF = 512;
    const double cutoff = 20200.0 / 44100.0;
    std::vector<double> lowpass(2 * HALF - 1);
    for (long k = -HALF + 1; k < HALF; ++k) {
        const double t = static_cast<double>(k);
        const double sinc = k == 0 ? 2 * cutoff : std::sin(2 * PI * cutoff * t) / (PI * t);
        lowpass[static_cast<std::size_t>(k + HALF - 1)] = sinc * (0.5 + 0.5 * std::cos(PI * t / HALF));
    }
    std::vector<float> x(clipped.size());
    for (long i = 0; i < static_cast<long>(x.size()); ++i) {
        double sum = 0.0;
        for (long k = std::max(-HALF + 1, i - static_cast<long>(x.size()) + 1); k < HALF && k <= i; ++k)
            sum += clipped[static_cast<std::size_t>(i - k)] * lowpass[static_cast<std::size_t>(k + HALF - 1)];
        x[static_cast<std::size_t>(i)] = static_cast<float>(sum);
    }
    return x;
}

double metered_peak(const std::vector<float>& mono, int channels, int rate, SimdLevel level, std::size_t block) {
    std::vector<float> interleaved;
    interleaved.reserve(mono.size() * static_cast<std::size_t>(channels));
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

// From 20 Hz to 20 kHz, at phases where the samples straddle the peaks and
// where a coarse grid misses them most.
std::vector<ToneCase> tone_cases() {
    std::vector<ToneCase> cases;
    for (int rate : {44100, 48000}) {
        for (double frequency : {20.0, 997.0, 6000.0, 12000.0, 15000.0, 18000.0, 19000.0, 20000.0})
            for (double phase : {0.0, 11.25, 22.5, 45.0, 60.0, 80.0}) cases.push_back({rate, frequency, phase});
        for (double divisor : {4.0, 6.0, 8.0})
            for (double phase : {0.0, 22.5, 45.0}) cases.push_back({rate, rate / divisor, phase});
    }
    return cases;
}

class TruePeakMeterTest : public SimdLevelTest {};

TEST_P(TruePeakMeterTest, ReadsTonesTo20KilohertzWithinATwentiethOfADecibelOfTheirReconstructedPeak) {
    for (const ToneCase& c : tone_cases()) {
        const std::vector<float> tone = faded_tone(c.frequency, c.rate, c.phase_degrees);
        const double truth = decibels(reconstructed_peak(tone, 4));
        const double read = decibels(metered_peak(tone, 2, c.rate, GetParam(), 4096));
        EXPECT_NEAR(read, truth, 0.05) << tone_name(c);
    }
}

TEST_P(TruePeakMeterTest, ReadsHardClippedNoiseWithinATwentiethOfADecibelOfItsReconstructedPeak) {
    for (unsigned seed : {1u, 2u})
        for (double drive : {6.0, 12.0}) {
            const std::vector<float> x = clipped_noise(seed, drive);
            const double truth = decibels(reconstructed_peak_anywhere(x));
            const double read = decibels(metered_peak(x, 2, 44100, GetParam(), 512));
            EXPECT_GT(truth, -0.5) << "the clip must make peaks between the samples";
            EXPECT_NEAR(read, truth, 0.05) << "seed " << seed << ", " << drive << " dB into the clip";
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
