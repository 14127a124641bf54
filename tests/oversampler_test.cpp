// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Oversampler: the up-sampled stream reaches the process whole and in order,
// the output keeps the input's length and alignment, factor 1 is the process
// itself, and the clipper run through it keeps its aliasing as low as the
// oversampling promises (a windowed FFT of a clipped 9.5 kHz sine).
#include "engine/oversampler.h"
#include "engine/clap_module.h"
#include "engine/plugin_instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

namespace {

struct Stereo {
    std::vector<float> left, right;
};

// Feeds `in` in blocks of varying size up to `max_block`, collecting the output.
Stereo run(Oversampler& oversampler, const Stereo& in, std::uint32_t max_block) {
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> size(1, max_block);
    Stereo out;
    std::vector<float> left, right;
    const auto collect = [&](std::size_t frames) {
        out.left.insert(out.left.end(), oversampler.left(), oversampler.left() + frames);
        out.right.insert(out.right.end(), oversampler.right(), oversampler.right() + frames);
    };
    for (std::size_t start = 0; start < in.left.size();) {
        const std::size_t frames = std::min<std::size_t>(size(random), in.left.size() - start);
        left.assign(in.left.begin() + static_cast<std::ptrdiff_t>(start),
                    in.left.begin() + static_cast<std::ptrdiff_t>(start + frames));
        right.assign(in.right.begin() + static_cast<std::ptrdiff_t>(start),
                     in.right.begin() + static_cast<std::ptrdiff_t>(start + frames));
        collect(oversampler.process(left.data(), right.data(), frames));
        start += frames;
    }
    collect(oversampler.finish());
    return out;
}

// Two sines per channel well inside the pass band, faded in and out (an
// abrupt edge is not band-limited).
Stereo program(std::size_t frames, int rate) {
    Stereo s;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double fade = std::min({1.0, static_cast<double>(i) / 2000.0, static_cast<double>(frames - i) / 2000.0});
        s.left.push_back(static_cast<float>(fade * (0.4 * std::sin(2 * std::numbers::pi * 440.0 * t) +
                                                    0.3 * std::sin(2 * std::numbers::pi * 7100.0 * t))));
        s.right.push_back(static_cast<float>(fade * (0.5 * std::sin(2 * std::numbers::pi * 1234.0 * t + 1.0) +
                                                     0.2 * std::sin(2 * std::numbers::pi * 15000.0 * t))));
    }
    return s;
}

TEST(Oversampler, KeepsLengthAndAlignmentAndHandsTheProcessEveryFrameOnce) {
    constexpr std::uint32_t MAX_BLOCK = 300;
    const Stereo in = program(20011, 44100);
    for (const unsigned factor : Oversampler::FACTORS) {
        std::uint64_t expected_first = 0;
        bool runs_fit = true;
        Oversampler oversampler(factor, MAX_BLOCK, [&](float*, float*, std::uint32_t frames, std::uint64_t first) {
            EXPECT_EQ(first, expected_first);
            runs_fit = runs_fit && frames >= 1 && frames <= MAX_BLOCK * factor;
            expected_first += frames;
        });
        const Stereo out = run(oversampler, in, MAX_BLOCK);
        EXPECT_TRUE(runs_fit) << factor;
        EXPECT_EQ(expected_first, in.left.size() * factor) << factor;
        ASSERT_EQ(out.left.size(), in.left.size()) << factor;
        // Band-limited input comes back as it went in, to the sample: any
        // delay would leave errors near the signal's own level.
        double worst = 0.0;
        for (std::size_t i = 0; i < in.left.size(); ++i)
            worst = std::max(
                {worst, std::fabs(double{out.left[i]} - in.left[i]), std::fabs(double{out.right[i]} - in.right[i])});
        EXPECT_LT(worst, factor == 1 ? 1e-30 : 1e-3) << factor;
    }
}

TEST(Oversampler, FactorOneProcessesTheInputInPlace) {
    std::vector<float> left{0.5f, -0.25f, 1.5f}, right{0.1f, 0.2f, 0.3f};
    Oversampler oversampler(1, 8, [](float* l, float* r, std::uint32_t frames, std::uint64_t) {
        for (std::uint32_t i = 0; i < frames; ++i) std::swap(l[i], r[i]);
    });
    ASSERT_EQ(oversampler.process(left.data(), right.data(), 3), 3u);
    EXPECT_EQ(oversampler.left(), left.data());
    EXPECT_EQ(left, (std::vector<float>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(oversampler.finish(), 0u);
}

TEST(Oversampler, RefusesOtherFactors) {
    for (const unsigned factor : {0u, 3u, 32u}) EXPECT_ANY_THROW(Oversampler(factor, 64, {})) << factor;
}

// --- Aliasing of the hard clip -------------------------------------------

void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(length));
        for (std::size_t i = 0; i < n; i += length) {
            std::complex<double> w = 1.0;
            for (std::size_t k = 0; k < length / 2; ++k, w *= step) {
                const auto u = a[i + k];
                const auto v = a[i + k + length / 2] * w;
                a[i + k] = u + v;
                a[i + k + length / 2] = u - v;
            }
        }
    }
}

// The strongest component that is not a harmonic of `fundamental` (nor DC),
// in dB against the fundamental. A 4-term Blackman-Harris window keeps the
// leakage 92 dB down, so the floor is the signal's, not the analysis's.
double strongest_alias_db(const std::vector<float>& samples, double rate, double fundamental) {
    const std::size_t n = 1 << 16;
    std::vector<std::complex<double>> bins(n);
    const std::size_t offset = samples.size() - n;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = 2 * std::numbers::pi * static_cast<double>(i) / n;
        const double window = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        bins[i] = samples[offset + i] * window;
    }
    fft(bins);
    const double bin_hz = rate / n;
    constexpr double GUARD_BINS = 8;  // the window's main lobe is 4 bins each side
    double fundamental_power = 0.0;
    double alias_power = 0.0;
    for (std::size_t k = 0; k < n / 2; ++k) {
        const double power = std::norm(bins[k]);
        const double hz = static_cast<double>(k) * bin_hz;
        const double nearest_harmonic = std::round(hz / fundamental) * fundamental;
        if (std::fabs(hz - fundamental) <= GUARD_BINS * bin_hz) {
            fundamental_power = std::max(fundamental_power, power);
        } else if (std::fabs(hz - nearest_harmonic) > GUARD_BINS * bin_hz) {
            alias_power = std::max(alias_power, power);
        }
    }
    return 10.0 * std::log10(alias_power / fundamental_power);
}

struct AliasCase {
    unsigned factor;
    double at_most_db;  // the promised ceiling; above it, aliasing the filters should have kept out
};

TEST(OversampledClip, AliasingFallsWithTheFactor) {
    constexpr int RATE = 44100;
    constexpr double FREQUENCY = 9500.0;
    constexpr std::uint32_t BLOCK = 512;
    const ClapModule module(TARNWICK_MODULE_PATH);
    const std::vector<AliasCase> cases = {{1, 0.0}, {2, 0.0}, {4, -35.0}, {8, -50.0}, {16, 0.0}};
    double at_one = 0.0;
    double previous = 0.0;
    for (const AliasCase& c : cases) {
        PluginInstance plugin(module);
        const auto set = [&](const char* name, const char* text) {
            const ParamInfo* p = plugin.find_param(name);
            return ParamValue{p->id, *plugin.text_to_value(p->id, text)};
        };
        const std::vector<ParamValue> values{set("Gain", "12"), set("Clip Amount", "-6"), set("Softness", "0")};
        plugin.set_values(values);
        Oversampler oversampler(c.factor, BLOCK, [&](float* l, float* r, std::uint32_t frames, std::uint64_t) {
            plugin.process(l, r, frames, {});
        });
        plugin.start(static_cast<double>(RATE) * c.factor, oversampler.max_process_frames());
        Stereo in;
        for (std::size_t i = 0; i < 2 * RATE; ++i) {
            const auto s =
                static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * FREQUENCY * static_cast<double>(i) / RATE));
            in.left.push_back(s);
            in.right.push_back(s);
        }
        const Stereo out = run(oversampler, in, BLOCK);
        const double alias = strongest_alias_db(out.left, RATE, FREQUENCY);
        std::printf("oversample %2u: strongest non-harmonic component %6.1f dB\n", c.factor, alias);
        if (c.factor == 1) at_one = alias;
        if (c.factor > 1) {
            EXPECT_LT(alias, previous - 6.0) << c.factor << ": no lower than at half the factor";
        }
        previous = alias;
        if (c.at_most_db < 0.0) {
            EXPECT_LE(alias, c.at_most_db) << c.factor;
        }
    }
    // Without oversampling the hard clip aliases strongly: the analysis sees it.
    EXPECT_GT(at_one, -20.0);
}

}  // namespace
