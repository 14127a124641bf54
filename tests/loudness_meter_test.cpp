// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// LoudnessMeter against signals whose loudness BS.1770-4 and EBU R128 fix:
// the calibration sine, a sine whose samples straddle its peaks, two levels
// whose range is their difference, and the audio that defines no figure.
#include "meters/loudness_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace {

using Signal = std::function<float(std::size_t frame, int channel)>;

Loudness measure(int channels, int rate, double seconds, const Signal& signal, std::size_t block = 4096) {
    LoudnessMeter meter(channels, rate);
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> buffer;
    for (std::size_t start = 0; start < frames; start += block) {
        const std::size_t count = std::min(block, frames - start);
        buffer.clear();
        for (std::size_t i = start; i < start + count; ++i)
            for (int c = 0; c < channels; ++c) buffer.push_back(signal(i, c));
        meter.add(buffer.data(), count);
    }
    return meter.result();
}

double amplitude(double dbfs) { return std::pow(10.0, dbfs / 20.0); }

Signal sine(double frequency, int rate, double dbfs, double phase = 0.0) {
    return [=](std::size_t i, int) {
        return static_cast<float>(amplitude(dbfs) *
                                  std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate + phase));
    };
}

struct SineCase {
    const char* name;
    int channels;
    int rate;
    double lufs;
};

// Stereo 1 kHz at -23 dBFS is -23 LUFS by the standard's calibration; one
// channel carries half the power (3.01 dB less).
const SineCase SINE_CASES[] = {
    {"stereo_48k", 2, 48000, -23.0},
    {"stereo_44k1", 2, 44100, -23.0},
    {"mono_96k", 1, 96000, -26.01},
};

TEST(LoudnessMeter, CalibrationSineReadsItsLevel) {
    for (const SineCase& c : SINE_CASES) {
        const Loudness l = measure(c.channels, c.rate, 10.0, sine(1000.0, c.rate, -23.0));
        EXPECT_NEAR(l.integrated_lufs, c.lufs, 0.1) << c.name;
        ASSERT_TRUE(l.range_lu.has_value()) << c.name;
        EXPECT_NEAR(*l.range_lu, 0.0, 0.1) << c.name;
        EXPECT_NEAR(l.true_peak_dbtp, -23.0, 0.1) << c.name;
    }
}

// At a quarter of the rate with a 45° phase every sample sits 3 dB below the
// waveform's peaks: the true peak must find them, the sample peak cannot.
TEST(LoudnessMeter, TruePeakFindsThePeaksBetweenSamples) {
    constexpr int RATE = 48000;
    const Signal signal = sine(RATE / 4.0, RATE, -1.0, std::numbers::pi / 4);
    float sample_peak = 0.0f;
    for (std::size_t i = 0; i < 5 * RATE; ++i) sample_peak = std::max(sample_peak, std::fabs(signal(i, 0)));
    const Loudness l = measure(2, RATE, 5.0, signal);
    const double sample_peak_db = 20.0 * std::log10(sample_peak);
    EXPECT_GT(l.true_peak_dbtp, sample_peak_db + 2.0);
    EXPECT_NEAR(l.true_peak_dbtp, -1.0, 0.5);
}

// Ten seconds at -20 dBFS, ten at -30: the range is the 10 dB between them.
TEST(LoudnessMeter, RangeSpansTwoLevels) {
    constexpr int RATE = 48000;
    const Signal loud = sine(1000.0, RATE, -20.0);
    const Signal quiet = sine(1000.0, RATE, -30.0);
    const Loudness l =
        measure(2, RATE, 20.0, [&](std::size_t i, int c) { return i < 10 * RATE ? loud(i, c) : quiet(i, c); });
    ASSERT_TRUE(l.range_lu.has_value());
    EXPECT_NEAR(*l.range_lu, 10.0, 1.0);
}

struct UndefinedCase {
    const char* name;
    double seconds;
    double dbfs;  // -inf: digital silence
    bool defines_true_peak;
};

const UndefinedCase UNDEFINED_CASES[] = {
    {"silence", 5.0, -INFINITY, false},
    {"empty", 0.0, -10.0, false},
    {"shorter_than_a_gating_block", 0.3, -10.0, true},
    {"below_the_absolute_gate", 5.0, -80.0, true},
};

TEST(LoudnessMeter, AudioThatDefinesNoLoudnessReadsMinusInfinity) {
    for (const UndefinedCase& c : UNDEFINED_CASES) {
        const Signal signal =
            std::isinf(c.dbfs) ? Signal([](std::size_t, int) { return 0.0f; }) : sine(1000.0, 48000, c.dbfs);
        const Loudness l = measure(2, 48000, c.seconds, signal);
        EXPECT_TRUE(std::isinf(l.integrated_lufs) && l.integrated_lufs < 0) << c.name << ": " << l.integrated_lufs;
        EXPECT_FALSE(l.range_lu.has_value()) << c.name;
        EXPECT_EQ(std::isfinite(l.true_peak_dbtp), c.defines_true_peak) << c.name << ": " << l.true_peak_dbtp;
    }
}

// A file over 400 ms but under the 3 s range window has a loudness and no range.
TEST(LoudnessMeter, ShortFileHasLoudnessButNoRange) {
    const Loudness l = measure(2, 48000, 2.0, sine(1000.0, 48000, -23.0));
    EXPECT_NEAR(l.integrated_lufs, -23.0, 0.1);
    EXPECT_FALSE(l.range_lu.has_value());
}

TEST(LoudnessMeter, RefusesWhatItCannotMeasure) {
    EXPECT_ANY_THROW(LoudnessMeter(0, 48000));
    EXPECT_ANY_THROW(LoudnessMeter(2, 0));
}

}  // namespace
