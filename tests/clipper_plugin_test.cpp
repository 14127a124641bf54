// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The per-sample algorithm, its ramps and its scope feed.
#include "lib/clipper_plugin.h"
#include "lib/decibels.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Drives ClipperPlugin block by block and compares its output with values worked out by hand. The
// fixture activates the parameters and initializes the plug-in; each test then sets parameters,
// sends samples through run() or run_one(), and may read the scope ring with drain(). Parameters,
// smoothers and ring live in the one plug-in of the fixture, so state carries over from call to
// call within a test. restore_plain() is used where a value must hold from the first sample,
// set_plain() where the ramp itself is under test.
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

class ClipperPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 48 kHz fixes the 10 ms ramps at 480 steps, the number the ramp tests below count on.
        params().activate(48000.0f);
        ASSERT_TRUE(plugin.initialize(48000.0f, 1, 512));
    }
    ClipperParams& params() { return *plugin.params(); }

    // Processes a stereo block holding `left` and `right` and returns it.
    std::array<std::vector<float>, 2> run(std::vector<float> left, std::vector<float> right) {
        // process() works in place on these by-value vectors, so the caller's input stays intact.
        // The frame count comes from `left`; `right` must hold at least as many samples.
        float* channels[] = {left.data(), right.data()};
        EXPECT_EQ(plugin.process(channels, 2, static_cast<std::uint32_t>(left.size())), ProcessStatus::Normal);
        return {left, right};
    }
    float run_one(float sample) { return run({sample}, {sample})[0][0]; }
    ScopeHistory drain() {
        ScopeHistory history;
        plugin.scope_reader()->drain_into(history);
        return history;
    }

    ClipperPlugin plugin;
};

TEST_F(ClipperPluginTest, DefaultsBlendHardAndSoftClipHalfway) {
    // Half hard clip, half tanh: (0.5 + 0.46212) / 2 = 0.48106. For 2.0 the hard half is held at
    // 1, giving (1 + 0.96403) / 2 = 0.98201.
    EXPECT_NEAR(run_one(0.5f), 0.48106f, 1e-5f);
    EXPECT_NEAR(run_one(2.0f), 0.98201f, 1e-5f);
    EXPECT_NEAR(run_one(-2.0f), -0.98201f, 1e-5f);
    EXPECT_EQ(run_one(0.0f), 0.0f);
    EXPECT_EQ(run_one(INF), 1.0f);
    EXPECT_EQ(run_one(-INF), -1.0f);
}

TEST_F(ClipperPluginTest, OutputStaysWithinThresholdForEverySetting) {
    for (const float clip_db : {0.0f, -6.0f, -24.0f}) {
        for (const float softness : {0.0f, 0.3f, 1.0f}) {
            params().clip_amount.restore_plain(clip_db);
            params().softness.restore_plain(softness);
            params().gain.restore_plain(24.0f);
            const float threshold = db_to_gain(clip_db);
            for (const float in : {0.0f, 1e-3f, 0.3f, -0.9f, 5.0f, INF, -INF}) {
                // The outer loops restore all three values without a ramp, so this single sample
                // already meets the full 24 dB of gain and the new threshold.
                const float out = run_one(in);
                EXPECT_LE(std::fabs(out), threshold) << clip_db << " dB, s " << softness << ", in " << in;
                if (in == 0.0f) {
                    EXPECT_EQ(out, 0.0f);
                }
                if (std::isinf(in)) {
                    EXPECT_EQ(out, std::copysign(threshold, in));
                }
            }
        }
    }
}

TEST_F(ClipperPluginTest, ZeroSoftnessIsExactlyTheHardClip) {
    params().softness.restore_plain(0.0f);
    params().clip_amount.restore_plain(-6.0f);
    const float threshold = db_to_gain(-6.0f);
    // The threshold is about 0.501: 0.1 and 0.4 pass unchanged, the third sample sits exactly on
    // the limit, and 0.6 and -3 are held to it with their sign kept.
    const auto out = run({0.1f, 0.4f, threshold, 0.6f, -3.0f}, {0, 0, 0, 0, 0})[0];
    EXPECT_EQ(out[0], 0.1f);
    EXPECT_EQ(out[1], 0.4f);
    EXPECT_EQ(out[2], threshold);
    EXPECT_EQ(out[3], threshold);
    EXPECT_EQ(out[4], -threshold);
}

TEST_F(ClipperPluginTest, GainExtremesScaleTheInput) {
    params().softness.restore_plain(0.0f);
    params().gain.restore_plain(-24.0f);
    EXPECT_NEAR(run_one(1.0f), 0.0631f, 1e-4f);
    params().gain.restore_plain(24.0f);
    params().clip_amount.restore_plain(0.0f);
    // 24 dB is a factor of about 15.85, so the input is kept at 0.01 to stay below the threshold
    // of 1; a larger one would measure the clip and not the gain.
    EXPECT_NEAR(run({0.01f}, {0.0f})[0][0], 0.1585f, 1e-4f);
}

TEST_F(ClipperPluginTest, NaNStaysInItsOwnChannel) {
    // Each channel gets its NaN at a different sample, so a NaN leaking across channels or into
    // the following sample would show up in one of the two finite results.
    const auto out = run({NaN, 0.5f}, {0.5f, NaN});
    EXPECT_TRUE(std::isnan(out[0][0]));
    EXPECT_NEAR(out[1][0], 0.48106f, 1e-5f);
    EXPECT_NEAR(out[0][1], 0.48106f, 1e-5f);
    EXPECT_TRUE(std::isnan(out[1][1]));
}

TEST_F(ClipperPluginTest, RampStartsAtTheSampleOfTheChange) {
    params().softness.restore_plain(0.0f);
    const std::vector<float> input(600, 0.1f);
    const auto steady = run(input, input)[0];
    for (float value : steady) ASSERT_EQ(value, 0.1f);

    params().gain.set_plain(12.0f);  // applied between blocks, as the host layer splits them
    const auto ramp = run(input, input)[0];
    for (std::size_t i = 0; i < 480; ++i) {
        // 12 dB over 480 steps is 0.025 dB a step, and the first sample already has one step: i =
        // 0 expects 0.025 dB, i = 479 the full 12 dB. The peak is about 0.398, too low to clip.
        const float db = 0.025f * static_cast<float>(i + 1);
        ASSERT_NEAR(ramp[i], 0.1f * db_to_gain(db), 1e-5f) << "sample " << i;
    }
    // Compared exactly, since the last step must land on the target itself and not on a sum of
    // rounded increments.
    EXPECT_EQ(ramp[479], 0.1f * db_to_gain(12.0f));
    EXPECT_EQ(ramp[599], ramp[479]);
}

TEST_F(ClipperPluginTest, ZeroChannelsAdvanceSmoothersAndFeedNothing) {
    params().gain.set_plain(12.0f);
    EXPECT_EQ(plugin.process(nullptr, 0, 240), ProcessStatus::Normal);
    // Time passes even with no channel to write: 240 of the 480 steps are used up, which leaves
    // the gain halfway, at 6 dB.
    EXPECT_EQ(params().gain.smoother().steps_left(), 240);
    EXPECT_NEAR(params().gain.smoother().current(), 6.0f, 1e-4f);
    EXPECT_TRUE(drain().empty());
}

TEST_F(ClipperPluginTest, ScopeSeesChannelZeroGainedAndClipped) {
    params().gain.restore_plain(6.0f);
    const float gain = db_to_gain(6.0f);
    // The right channel holds a different value throughout, so a scope fed from it or from a mix
    // of both would fail the comparison.
    const auto out = run({0.1f, 2.0f, -0.3f}, {0.7f, 0.7f, 0.7f});
    const auto history = drain();
    ASSERT_EQ(history.size(), 3u);
    const float inputs[] = {0.1f, 2.0f, -0.3f};
    for (std::size_t i = 0; i < 3; ++i) {
        // The scope's input is taken after the gain but before the clip: 2.0 shows as about 3.99
        // while its output stays within 1.
        EXPECT_EQ(history[i].input, inputs[i] * gain);
        EXPECT_EQ(history[i].output, out[0][i]);
    }
}

TEST_F(ClipperPluginTest, FullRingDropsScopeSamplesButNotAudio) {
    const std::vector<float> input(4096, 0.5f);
    // Nobody reads the ring during these 40960 samples, so it fills up and later pushes fail; the
    // audio must come out the same regardless.
    for (int block = 0; block < 10; ++block) {
        const auto out = run(input, input);
        for (float value : out[1]) ASSERT_NEAR(value, 0.48106f, 1e-5f);
    }
    EXPECT_EQ(drain().size(), SCOPE_RING_CAPACITY);
    // Once drained, the ring takes samples again: exactly the 512 new ones arrive, with no
    // leftovers from the overrun.
    run(std::vector<float>(512, 0.5f), std::vector<float>(512, 0.5f));
    EXPECT_EQ(drain().size(), 512u);
}

}  // namespace
