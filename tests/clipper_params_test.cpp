// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The parameter set: its defaults, order, persisted keys and editor state.
#include "lib/clipper_params.h"

#include <gtest/gtest.h>


namespace {

// Checks the parameter set without a plug-in or host around it, each test on a ClipperParams of
// its own. The defaults are read through the ordered list a host layer would walk, then tied back
// to the named members by address. The later tests follow a value from its setter into its
// smoother, which needs activate() for a sample rate, and the editor state that the set holds by
// pointer.
TEST(ClipperParams, FreshSetHasTableDefaults) {
    ClipperParams params;
    const auto list = params.param_list();
    ASSERT_EQ(list.size(), 3u);
    struct Expected {
        const char* id;
        const char* name;
        float plain, normalized;
        const char* text;
    };
    const Expected expected[] = {{"gain", "Gain", 0.0f, 0.5f, "0.00 dB"},
                                 {"clip_amount", "Clip Amount", 0.0f, 1.0f, "0.00 dB"},
                                 {"softness", "Softness", 0.5f, 0.5f, "50%"}};
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& e = expected[i];
        const FloatParameter& p = *list[i].param;
        EXPECT_EQ(list[i].id, e.id);
        EXPECT_TRUE(list[i].group.empty());
        EXPECT_EQ(p.name(), e.name);
        EXPECT_EQ(p.plain(), e.plain);
        EXPECT_EQ(p.normalized(), e.normalized);
        EXPECT_EQ(p.default_normalized(), e.normalized);
        EXPECT_EQ(p.value_text(p.normalized(), true), e.text);
        EXPECT_FALSE(p.flags().bypass || p.flags().hidden || p.flags().non_automatable);
        EXPECT_EQ(p.smoother().duration_ms(), 10.0f);
        // Before activate() a smoother still rests at 0, even for softness, whose plain value is
        // already 0.5.
        EXPECT_EQ(p.smoother().current(), 0.0f);
    }
    EXPECT_EQ(list[0].param, &params.gain);
    EXPECT_EQ(list[2].param, &params.softness);
    ASSERT_EQ(ClipperParams::persisted_keys().size(), 1u);
    EXPECT_EQ(ClipperParams::persisted_keys()[0], "editor-state");
}

TEST(ClipperParams, ActivationResetsEverySmootherToItsValue) {
    ClipperParams params;
    params.gain.set_plain(-6.0f);
    params.activate(44100.0f);
    // The very first step gives -6, so activation jumps to the value set earlier and does not ramp
    // to it from 0.
    EXPECT_EQ(params.gain.smoother().next(), -6.0f);
    EXPECT_EQ(params.clip_amount.smoother().next(), 0.0f);
    EXPECT_EQ(params.softness.smoother().next(), 0.5f);
    params.softness.set_plain(1.0f);
    // A change after activation does ramp: 10 ms at 44100 Hz is 441 steps, all of them still to
    // come.
    EXPECT_EQ(params.softness.smoother().steps_left(), 441);
}

TEST(EditorState, StartsClosedAtDefaultSize) {
    ClipperParams params;
    EditorState& state = *params.editor_state;
    EXPECT_EQ(state.size(), (EditorSize{260.0f, 360.0f}));
    EXPECT_FALSE(state.open());
    EXPECT_FALSE(state.host_scale_factor().has_value());
    state.set_host_scale_factor(2.0f);
    EXPECT_EQ(state.host_scale_factor(), 2.0f);
    // An empty optional takes the host's scale back, which differs from setting a factor of 1.
    state.set_host_scale_factor(std::nullopt);
    EXPECT_FALSE(state.host_scale_factor().has_value());
}

}  // namespace
