// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The clipper's output against the plain per-sample formula (powf, tanhf) on
// every kernel level this CPU runs: within 4 ulp over a table of inputs,
// settings, ramps and block shapes, and exact where the algorithm is exact.
// The outputs' digest per level is written beside the x86-64 Linux build and
// compared by the cross builds (Windows under Wine, ARM64 under qemu), so
// every module computes the same.
#include "lib/clip_kernels.h"
#include "lib/clipper_plugin.h"
#include "lib/decibels.h"
#include "literal_clipper.h"
#include "running_sum_smoother.h"
#include "simd_levels.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::int64_t ULP_BUDGET = 4;

std::int64_t ordered(float value) {
    const auto bits = std::bit_cast<std::int32_t>(value);
    return bits < 0 ? -static_cast<std::int64_t>(bits & 0x7fffffff) : bits;
}

std::int64_t ulp_distance(float a, float b) { return std::llabs(ordered(a) - ordered(b)); }

// The algorithm exactly as written, one frame at a time, with the C library
// and the ramps as plain running sums.
struct Reference {
    ClipperParams params;  // the values as set: ranges, clamping, change detection
    RunningSumSmoother gain, clip, softness;

    // After the plug-in's parameters got the same changes: a change that
    // ramps retargets when the value moved, a restore jumps.
    void follow(bool ramped) {
        for (const auto& [parameter, smoother] : {std::pair{&params.gain, &gain}, std::pair{&params.clip_amount, &clip},
                                                  std::pair{&params.softness, &softness}}) {
            if (!ramped)
                smoother->reset(parameter->plain());
            else if (parameter->plain() != smoother->target)
                smoother->retarget(parameter->plain(), 48000.0f);
        }
    }

    void process(float* const* channels, std::uint32_t channel_count, std::uint32_t frames) {
        for (std::uint32_t i = 0; i < frames; ++i) {
            const float g = gain.next();
            const float c = clip.next();
            const float s = softness.next();
            const float gain_linear = literal_db_to_gain(g);
            if (channel_count == 0) continue;
            const float threshold = literal_db_to_gain(c);
            for (std::uint32_t k = 0; k < channel_count; ++k)
                channels[k][i] = literal_clip(channels[k][i] * gain_linear, threshold, s);
        }
    }
};

// Inputs: random magnitudes 1e-30 … 1e30 of either sign, then the specials.
std::vector<float> input_table(std::size_t count, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<float> values;
    const float specials[] = {0.0f, -0.0f, INF, -INF, NaN, 1e-40f, -1e-40f, 1.4e-45f, -1.4e-45f, 1.0f, -1.0f, 0.5f};
    for (std::size_t i = 0; values.size() < count; ++i) {
        if (i % 5 == 4) {
            values.push_back(specials[(i / 5) % std::size(specials)]);
            continue;
        }
        const double unit = static_cast<double>(random()) / 4294967296.0;
        const float magnitude = static_cast<float>(std::pow(10.0, -30.0 + 60.0 * unit));
        values.push_back(random() & 1 ? magnitude : -magnitude);
    }
    return values;
}

std::uint64_t fnv1a(std::uint64_t hash, float value) {
    const std::uint32_t bits = std::isnan(value) ? 0x7fc00000u : std::bit_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) hash = (hash ^ ((bits >> (8 * i)) & 0xffu)) * 0x100000001b3ull;
    return hash;
}

struct Worst {
    std::int64_t ulp = 0;
    std::string where;
};

// One scenario step: parameter changes (plain values, ramped) before a
// process call of `frames` frames on `channels` channels.
struct Step {
    float gain, clip, softness;
    std::uint32_t frames, channels;
};

class ClipKernelsTest : public SimdLevelTest {
protected:
    // Runs the plug-in and the reference through `steps` on the same inputs,
    // checks every output, and returns the digest of the plug-in's outputs.
    std::uint64_t run(const std::vector<Step>& steps, bool ramped, Worst& worst) {
        ClipperPlugin plugin;
        Reference reference;
        plugin.params()->activate(48000.0f);
        reference.params.activate(48000.0f);
        reference.follow(false);
        const std::vector<float> inputs = input_table(1 << 14, 7);
        std::size_t next_input = 0;
        std::uint64_t digest = 0xcbf29ce484222325ull;
        for (const Step& step : steps) {
            for (ClipperParams* params : {plugin.params().get(), &reference.params}) {
                if (ramped) {
                    params->gain.set_plain(step.gain);
                    params->clip_amount.set_plain(step.clip);
                    params->softness.set_plain(step.softness);
                } else {
                    params->gain.restore_plain(step.gain);
                    params->clip_amount.restore_plain(step.clip);
                    params->softness.restore_plain(step.softness);
                }
            }
            reference.follow(ramped);
            std::vector<std::vector<float>> ours(step.channels), theirs(step.channels);
            std::vector<float*> ours_ptr, theirs_ptr;
            for (std::uint32_t k = 0; k < step.channels; ++k) {
                for (std::uint32_t i = 0; i < step.frames; ++i) ours[k].push_back(inputs[next_input++ % inputs.size()]);
                theirs[k] = ours[k];
                ours_ptr.push_back(ours[k].data());
                theirs_ptr.push_back(theirs[k].data());
            }
            plugin.process(ours_ptr.data(), step.channels, step.frames);
            reference.process(theirs_ptr.data(), step.channels, step.frames);
            for (std::uint32_t k = 0; k < step.channels; ++k) {
                for (std::uint32_t i = 0; i < step.frames; ++i) {
                    const float y = ours[k][i];
                    const float expected = theirs[k][i];
                    digest = fnv1a(digest, y);
                    if (std::isnan(expected) || std::isnan(y)) {
                        EXPECT_EQ(std::isnan(y), std::isnan(expected)) << "frame " << i << " channel " << k;
                        continue;
                    }
                    const std::int64_t ulp = ulp_distance(y, expected);
                    if (ulp > worst.ulp) {
                        std::ostringstream where;
                        where.precision(9);
                        where << ulp << " ulp: y " << y << " vs " << expected << " at gain " << step.gain
                              << " dB, clip " << step.clip << " dB, softness " << step.softness
                              << (ramped ? " (ramping)" : "") << ", frame " << i << " of " << step.frames;
                        worst = {ulp, where.str()};
                    }
                }
            }
        }
        return digest;
    }
};

std::vector<Step> steady_steps() {
    std::vector<Step> steps;
    for (const float gain : {-24.0f, -11.3f, 0.0f, 6.02f, 24.0f})
        for (const float clip : {-24.0f, -9.7f, -0.01f, 0.0f})
            for (const float softness : {0.0f, 0.37f, 0.5f, 1.0f}) steps.push_back({gain, clip, softness, 513, 2});
    return steps;
}

// Changes every few hundred frames, in blocks of odd lengths and channel
// counts, so ramps cross process calls and the kernels' passes.
std::vector<Step> ramp_steps() {
    const std::uint32_t lengths[] = {1, 7, 513, 300, 129, 1, 7, 513};
    const std::uint32_t channels[] = {2, 1, 2, 0, 2, 2, 1, 2};
    std::vector<Step> steps;
    std::mt19937 random(11);
    for (int i = 0; i < 120; ++i) {
        const float unit = static_cast<float>(random() % 1001) / 1000.0f;
        steps.push_back({-24.0f + 48.0f * unit, -24.0f * (1.0f - unit) * (i % 3 == 0 ? 1.0f : 0.5f),
                         i % 4 == 0 ? 0.0f : (i % 4 == 1 ? 1.0f : unit), lengths[i % 8], channels[i % 8]});
    }
    return steps;
}

// x86-64 Linux writes each level's digest into its tests folder; the cross
// builds read them from there.
std::string digest_path(const char* folder, SimdLevel level) {
    return std::string(folder) + "/clip_kernels_" + level_name(level) + ".digest";
}

#ifdef TARNWICK_LINUX_DIGEST_DIR
// The x86 level whose outputs a level of this build must equal. NEON fuses
// multiply-adds and divides correctly rounded, as AVX2+FMA does.
SimdLevel x86_equivalent([[maybe_unused]] SimdLevel level) {
#if defined(__aarch64__)
    return SimdLevel::Avx2Fma;
#else
    return level;
#endif
}
#endif

TEST_P(ClipKernelsTest, StaysWithinFourUlpOfThePlainFormula) {
    Worst worst;
    const std::uint64_t steady = run(steady_steps(), false, worst);
    const std::uint64_t ramping = run(ramp_steps(), true, worst);
    std::cout << "[ " << clip_kernels().name << " ] worst " << worst.where << "\n";
#ifdef __GLIBC__
    // The bound is stated against glibc's powf and tanhf.
    EXPECT_LE(worst.ulp, ULP_BUDGET) << worst.where;
#endif
    std::ostringstream digest;
    digest << std::hex << steady << " " << ramping;
#ifdef TARNWICK_LINUX_DIGEST_DIR
    const std::string path = digest_path(TARNWICK_LINUX_DIGEST_DIR, x86_equivalent(GetParam()));
    std::ifstream linux_digest(path);
    std::string expected;
    if (!std::getline(linux_digest, expected)) GTEST_SKIP() << "no digest from the x86-64 Linux build at " << path;
    EXPECT_EQ(digest.str(), expected) << "outputs differ from the x86-64 Linux module's (" << path << ")";
#else
    std::ofstream(digest_path(TARNWICK_DIGEST_DIR, GetParam())) << digest.str() << "\n";
#endif
}

// Exact, bit for bit: the bound, the hard clip at softness 0, zero, the
// infinities, and a NaN kept to its own channel.
TEST_P(ClipKernelsTest, ExactPropertiesHold) {
    ClipperPlugin plugin;
    ClipperParams& params = *plugin.params();
    params.activate(48000.0f);
    const std::vector<float> inputs = input_table(513, 3);
    for (const float gain : {-24.0f, 0.0f, 24.0f}) {
        for (const float clip : {-24.0f, -6.0f, 0.0f}) {
            for (const float softness : {0.0f, 0.5f, 1.0f}) {
                SCOPED_TRACE(::testing::Message() << gain << " dB, " << clip << " dB, " << softness);
                params.gain.restore_plain(gain);
                params.clip_amount.restore_plain(clip);
                params.softness.restore_plain(softness);
                const float g = db_to_gain(gain);
                const float t = db_to_gain(clip);
                std::vector<float> left = inputs;
                std::vector<float> right(inputs.rbegin(), inputs.rend());
                float* channels[] = {left.data(), right.data()};
                plugin.process(channels, 2, static_cast<std::uint32_t>(inputs.size()));
                for (std::size_t i = 0; i < inputs.size(); ++i) {
                    const float v = inputs[i];
                    const float y = left[i];
                    ASSERT_EQ(std::isnan(y), std::isnan(v)) << v;
                    ASSERT_EQ(std::isnan(right[inputs.size() - 1 - i]), std::isnan(v));
                    if (std::isnan(v)) continue;
                    ASSERT_LE(std::fabs(y), t) << v;
                    if (v == 0.0f) {
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(y), 0u) << v;
                    }
                    if (std::isinf(v)) {
                        ASSERT_EQ(y, std::copysign(t, v));
                    }
                    if (softness == 0.0f) {
                        ASSERT_EQ(y, std::min(t, std::max(-t, v * g))) << v;
                    }
                }
            }
        }
    }
}

// Ramps within and across the parameters' ranges, through zero, by steps
// far below an ulp, of 441 to 4410 steps, retargeted midway, taken in
// sub-blocks of any length and filled in passes of any length: the kernel
// gives the running sum's values bit for bit, and the smoother ends each
// sub-block where the sum does.
TEST_P(ClipKernelsTest, SegmentValuesAreTheRunningSum) {
    struct Range {
        float low, high;
    };
    const Range ranges[] = {{-24.0f, 24.0f}, {-24.0f, 0.0f}, {0.0f, 1.0f}};
    const float rates[] = {44100.0f, 48000.0f, 96000.0f, 441000.0f};
    std::mt19937 random(5);
    const auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    const auto uniform = [&](const Range& range) {
        return std::uniform_real_distribution<float>(range.low, range.high)(random);
    };
    ParamSmoother smoother(10.0f);
    RunningSumSmoother reference;
    std::vector<float> values;
    std::uint32_t most_pieces = 0, most_pieces_frames = 0;
    for (int ramp = 0; ramp < 2500; ++ramp) {
        const Range& range = ranges[below(3)];
        if (below(4) == 0) {
            const float start = uniform(range);
            smoother.reset(start);
            reference.reset(start);
        }
        const float from = reference.current;
        float target = uniform(range);
        if (ramp % 5 == 1) target = from + from * std::uniform_real_distribution<float>(-1e-5f, 1e-5f)(random);
        if (ramp % 5 == 2) target = -from;
        const float rate = rates[below(4)];
        smoother.retarget(target, rate);
        reference.retarget(target, rate);
        SCOPED_TRACE(::testing::Message() << "ramp " << ramp << ": " << from << " to " << target << " at " << rate);

        const auto steps = static_cast<std::uint32_t>(reference.steps_left);
        const std::uint32_t frames = below(3) == 0 ? below(steps + 1) : steps + below(64);
        std::uint32_t frame = 0;
        while (frame < frames) {
            const std::uint32_t block = std::min(frames - frame, below(3) == 0 ? 1u : 1u + below(700));
            SmootherSegment segment = smoother.advance(block);
            SmootherSegment counted = segment;
            std::uint32_t pieces = 0;
            for (; !counted.steady(); ++pieces) (void)counted.take(block);
            if (pieces > most_pieces) {
                most_pieces = pieces;
                most_pieces_frames = block;
            }
            values.assign(block, NaN);
            for (std::uint32_t at = 0; at < block;) {
                const std::uint32_t pass = std::min(block - at, below(2) ? 1u + below(8) : 1u + below(300));
                clip_kernels().segment_values(segment, values.data() + at, pass);
                at += pass;
            }
            for (std::uint32_t j = 0; j < block; ++j) {
                const float expected = reference.next();
                ASSERT_EQ(std::bit_cast<std::uint32_t>(values[j]), std::bit_cast<std::uint32_t>(expected))
                    << "frame " << frame + j << ": " << values[j] << " vs " << expected;
            }
            frame += block;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(smoother.current()),
                      std::bit_cast<std::uint32_t>(reference.current));
            ASSERT_EQ(smoother.steps_left(), reference.steps_left);
        }
    }
    std::cout << "[ " << clip_kernels().name << " ] most pieces in a sub-block: " << most_pieces << " (of "
              << most_pieces_frames << " frames)\n";
    // A handful per binade the ramp crosses, not one per frame.
    EXPECT_LE(most_pieces, 64u);
}

// Decibels to gain over the whole useful range, and its edges.
TEST_P(ClipKernelsTest, PowerOfTenWithinOneUlpOfPowf) {
    std::int64_t worst = 0;
    float worst_db = 0.0f;
    for (float db = -99.99f; db < 100.0f; db += 0.0123f) {
        const std::int64_t ulp = ulp_distance(db_to_gain(db), literal_db_to_gain(db));
        if (ulp > worst) {
            worst = ulp;
            worst_db = db;
        }
    }
    std::cout << "[ " << clip_kernels().name << " ] power of ten: worst " << worst << " ulp at " << worst_db << " dB\n";
#ifdef __GLIBC__
    EXPECT_LE(worst, 1) << worst_db;
#endif
    EXPECT_EQ(db_to_gain(-100.0f), 0.0f);
    EXPECT_EQ(db_to_gain(-INF), 0.0f);
    EXPECT_EQ(db_to_gain(NaN), 0.0f);
    EXPECT_EQ(db_to_gain(0.0f), 1.0f);
    EXPECT_EQ(db_to_gain(INF), INF);
    EXPECT_EQ(db_to_gain(1000.0f), INF);
}

INSTANTIATE_TEST_SUITE_P(Levels, ClipKernelsTest, SIMD_LEVELS, simd_level_test_name);

}  // namespace
