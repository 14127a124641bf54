// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Range mapping, smoothing and the value model of FloatParameter.
#include "lib/clipper_params.h"
#include "params/float_parameter.h"
#include "params/param_smoother.h"
#include "params/value_range.h"
#include "running_sum_smoother.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

// Follows a parameter value from the host's number to the audio side. ValueRange maps between
// plain values and 0 to 1, FloatParameter keeps the set value apart from a modulation offset and
// combines the two, and its ParamSmoother ramps towards each new target over 10 ms. A change
// starts a ramp only after activate(), which gives the sample rate; until then the smoother is
// left alone and activation takes the value at once.
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(ValueRange, MapsLinearlyAndClamps) {
    const ValueRange gain{-24.0f, 24.0f};
    struct Case {
        float in, normalized_from_plain, plain_from_normalized;
    };
    // Each input is used both as a plain and as a normalized value. As plain, 1.0 maps to (1 + 24)
    // / 48 = 25/48; as normalized, it is the top of the range, 24. Inputs beyond the ends clamp,
    // infinities included.
    const Case cases[] = {{0.0f, 0.5f, -24.0f},         {1.0f, 25.0f / 48.0f, 24.0f},
                          {1.5f, 25.5f / 48.0f, 24.0f}, {-1.0f, 23.0f / 48.0f, -24.0f},
                          {-30.0f, 0.0f, -24.0f},       {30.0f, 1.0f, 24.0f},
                          {INF, 1.0f, 24.0f},           {-INF, 0.0f, -24.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_FLOAT_EQ(gain.normalize(c.in), c.normalized_from_plain);
        EXPECT_FLOAT_EQ(gain.denormalize(c.in), c.plain_from_normalized);
    }
    EXPECT_EQ(ValueRange({-24.0f, 0.0f}).normalize(0.0f), 1.0f);
}

TEST(ParamSmoother, RampLastsTenMillisecondsAndEndsExactlyOnTarget) {
    // 10 ms is 480 frames at 48 kHz and 441 at 44.1 kHz.
    for (const auto& [rate, steps] : {std::pair{48000.0f, 480}, std::pair{44100.0f, 441}}) {
        ParamSmoother smoother(10.0f);
        smoother.reset(0.0f);
        smoother.retarget(12.0f, rate);
        EXPECT_EQ(smoother.steps_left(), steps);
        EXPECT_FLOAT_EQ(smoother.step(), 12.0f / static_cast<float>(steps));
        float previous = 0.0f;
        // Counting from 1 covers all steps but the last, each strictly between the previous value
        // and the target; the last must be the target exactly, with no rounding left over.
        for (int i = 1; i < steps; ++i) {
            const float value = smoother.next();
            ASSERT_GT(value, previous) << "step " << i;
            ASSERT_LT(value, 12.0f) << "step " << i;
            previous = value;
        }
        EXPECT_EQ(smoother.next(), 12.0f);
        for (int i = 0; i < 100; ++i) ASSERT_EQ(smoother.next(), 12.0f);
        EXPECT_EQ(smoother.current(), 12.0f);
    }
}

TEST(ParamSmoother, StepAt48kIsExact) {
    ParamSmoother smoother(10.0f);
    smoother.retarget(12.0f, 48000.0f);
    EXPECT_EQ(smoother.step(), 0.025f);
    EXPECT_EQ(smoother.next(), 0.025f);
}

TEST(ParamSmoother, RetargetMidRampBendsFromCurrentValue) {
    ParamSmoother smoother(10.0f);
    smoother.reset(0.0f);
    smoother.retarget(12.0f, 48000.0f);
    // Half of the 480 steps, so about 6; the tolerance allows for rounding in the ramp.
    for (int i = 0; i < 240; ++i) smoother.next();
    const float midway = smoother.current();
    EXPECT_NEAR(midway, 6.0f, 1e-4f);
    smoother.retarget(0.0f, 48000.0f);
    // A new target starts a full 480 steps again and does not use up the 240 that were left, so
    // the slope is about -6 / 480.
    EXPECT_EQ(smoother.steps_left(), 480);
    EXPECT_FLOAT_EQ(smoother.step(), -midway / 480.0f);
    EXPECT_LT(smoother.next(), midway);
    for (int i = 1; i < 480; ++i) smoother.next();
    EXPECT_EQ(smoother.current(), 0.0f);
}

// However the audio thread groups the frames into runs, including runs that
// cross a retarget, it gets the running sum's values bit for bit.
TEST(ParamSmoother, RunsOfAnyLengthGiveTheRunningSum) {
    for (const std::uint32_t run : {1u, 7u, 100u, 513u}) {
        SCOPED_TRACE(run);
        RunningSumSmoother by_frame;
        ParamSmoother by_run(10.0f);
        by_frame.reset(-3.0f);
        by_run.reset(-3.0f);
        std::uint32_t frame = 0;
        // The change at 250 comes while 230 steps of the first ramp are left; the one at 1100
        // comes after the second ramp settled at 730. A run of 513 frames is longer than a ramp,
        // so one segment covers both moving and settled frames.
        for (const auto& [at, target] : {std::pair{0u, 17.3f}, std::pair{250u, -24.0f}, std::pair{1100u, 0.1f}}) {
            while (frame < at) {
                // A run is cut at the next change, because a retarget takes effect between calls
                // to advance().
                const std::uint32_t count = std::min(run, at - frame);
                SmootherSegment segment = by_run.advance(count);
                for (std::uint32_t j = 0; j < count; ++j) ASSERT_EQ(segment.next(), by_frame.next()) << frame + j;
                frame += count;
                ASSERT_EQ(by_run.current(), by_frame.current);
                ASSERT_EQ(by_run.steps_left(), by_frame.steps_left);
            }
            by_frame.retarget(target, 48000.0f);
            by_run.retarget(target, 48000.0f);
        }
        SmootherSegment rest = by_run.advance(480);
        for (std::uint32_t j = 0; j < 479; ++j) ASSERT_EQ(rest.next(), by_frame.next()) << j;
        EXPECT_EQ(rest.next(), 0.1f);
        EXPECT_EQ(by_run.current(), 0.1f);
        EXPECT_TRUE(by_run.advance(5).steady());
    }
}

TEST(ParamSmoother, ZeroSampleRateIsImmediate) {
    ParamSmoother smoother(10.0f);
    smoother.reset(3.0f);
    // With no rate there is no step count to work out, so the target is taken at once and no ramp
    // is left.
    smoother.retarget(12.0f, 0.0f);
    EXPECT_EQ(smoother.steps_left(), 0);
    EXPECT_EQ(smoother.step(), 0.0f);
    EXPECT_EQ(smoother.next(), 12.0f);
    smoother.retarget(0.0f, 48000.0f);  // ramps from the immediate value, not the old one
    EXPECT_FLOAT_EQ(smoother.step(), -0.025f);
}

class GainParameter : public ::testing::Test {
protected:
    ClipperParams params;
    // Declared after params, because it refers to a member of it.
    FloatParameter& gain = params.gain;
};

TEST_F(GainParameter, SetNormalizedGivesPlainAndTextAndRepeatIsNoChange) {
    gain.activate(48000.0f);
    EXPECT_TRUE(gain.set_normalized(0.75f));
    // 0.75 × 48 - 24 = 12.
    EXPECT_EQ(gain.plain(), 12.0f);
    EXPECT_EQ(gain.normalized(), 0.75f);
    EXPECT_EQ(gain.value_text(gain.normalized(), true), "12.00 dB");
    EXPECT_EQ(gain.smoother().steps_left(), 480);
    // One step is used up so that a restarted ramp would show: it would have 480 steps left again,
    // not 479.
    gain.smoother().next();
    EXPECT_FALSE(gain.set_plain(12.0f));
    EXPECT_EQ(gain.smoother().steps_left(), 479);
}

TEST_F(GainParameter, ChangeBeforeActivationLeavesSmootherAlone) {
    EXPECT_TRUE(gain.set_plain(12.0f));
    EXPECT_EQ(gain.smoother().steps_left(), 0);
    EXPECT_EQ(gain.smoother().target(), 0.0f);
    gain.activate(48000.0f);
    EXPECT_EQ(gain.smoother().steps_left(), 0);
    EXPECT_EQ(gain.smoother().next(), 12.0f);
}

TEST_F(GainParameter, ModulationMovesEffectiveValueOnly) {
    gain.set_plain(12.0f);
    // 12 dB is 0.75 normalized; adding 0.25 gives 1, or 24 dB. The offset of -1 below gives -0.25,
    // which clamps to 0, or -24 dB.
    EXPECT_TRUE(gain.set_modulation_offset(0.25f));
    EXPECT_EQ(gain.normalized(), 1.0f);
    EXPECT_EQ(gain.plain(), 24.0f);
    EXPECT_EQ(gain.unmodulated_plain(), 12.0f);
    EXPECT_EQ(gain.unmodulated_normalized(), 0.75f);
    EXPECT_TRUE(gain.set_modulation_offset(-1.0f));
    EXPECT_EQ(gain.plain(), -24.0f);
    EXPECT_TRUE(gain.set_modulation_offset(0.0f));
    EXPECT_EQ(gain.plain(), 12.0f);
}

TEST_F(GainParameter, ValueSetUnderPinnedModulationSurvivesIt) {
    gain.set_plain(12.0f);
    gain.set_modulation_offset(1.0f);
    EXPECT_FALSE(gain.set_plain(18.0f));  // effective value stays pinned at 24
    EXPECT_EQ(gain.unmodulated_plain(), 18.0f);
    gain.set_modulation_offset(0.0f);
    EXPECT_EQ(gain.plain(), 18.0f);
}

TEST_F(GainParameter, RestoreTakesValueWithoutRampAndKeepsOutOfRange) {
    gain.activate(48000.0f);
    // The plain value stays at 30 although the range ends at 24; the normalized value is clamped
    // to 1.
    EXPECT_TRUE(gain.restore_plain(30.0f));
    EXPECT_EQ(gain.plain(), 30.0f);
    EXPECT_EQ(gain.normalized(), 1.0f);
    EXPECT_EQ(gain.smoother().steps_left(), 0);
    EXPECT_EQ(gain.smoother().next(), 30.0f);
}

// NaN from a host is refused outright; infinity means "as far as it goes".
TEST_F(GainParameter, NonFiniteInputNeverReachesSmoother) {
    gain.activate(48000.0f);
    gain.set_plain(6.0f);
    EXPECT_FALSE(gain.set_plain(NaN));
    EXPECT_FALSE(gain.set_normalized(NaN));
    EXPECT_FALSE(gain.set_modulation_offset(NaN));
    EXPECT_FALSE(gain.restore_plain(NaN));
    EXPECT_EQ(gain.plain(), 6.0f);
    EXPECT_EQ(gain.modulation_offset(), 0.0f);

    EXPECT_TRUE(gain.set_plain(INF));
    EXPECT_EQ(gain.plain(), 24.0f);
    EXPECT_TRUE(gain.set_normalized(-INF));
    EXPECT_EQ(gain.plain(), -24.0f);
    EXPECT_TRUE(gain.set_modulation_offset(INF));
    EXPECT_EQ(gain.plain(), 24.0f);
    EXPECT_TRUE(gain.set_modulation_offset(0.0f));

    // More frames than one ramp takes, so the last value is the settled one: -24, the base set
    // before the modulation was removed.
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(std::isfinite(gain.smoother().next()));
    EXPECT_EQ(gain.smoother().current(), -24.0f);
    EXPECT_TRUE(gain.set_plain(0.0f));
    for (int i = 0; i < 480; ++i) gain.smoother().next();
    EXPECT_EQ(gain.smoother().current(), 0.0f);
}

}  // namespace
