// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// param_knob in a headless ImGui context: its geometry for a value, its colours
// for the interaction states, and the begin/set/end calls for pointer input.
#include "editor/param_knob.h"
#include "editor/editor_style.h"
#include "imgui_headless.h"
#include "lib/clipper_params.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// ---- Knob geometry ----------------------------------------------------------------------------

const ImVec2 KNOB_ORIGIN(26.0f, 100.0f);
// Lies 24 points right of and below the origin, the middle of a 48 point square. The expected
// coordinates below are offsets from this point, so it has to move together with the origin.
const ImVec2 KNOB_CENTRE(50.0f, 124.0f);

// A point given as an offset from the knob's centre. Screen y grows downward, so a negative dy is
// above the centre and, in a drag, raises the value.
ImVec2 at(float dx, float dy) { return ImVec2(KNOB_CENTRE.x + dx, KNOB_CENTRE.y + dy); }

class KnobTest : public testing::Test {
protected:
    void frame(const FloatParameter& param) {
        ui.frame([&] {
            ImGui::SetCursorScreenPos(KNOB_ORIGIN);
            param_knob(param, sink, KNOB_DIAMETER);
        });
    }
    void frame() { frame(params.gain); }
    // Capturing is a complete frame of its own: the knob handles the pointer and button state in
    // it and may send calls to the sink, just as in frame().
    Painted paint(const FloatParameter& param) {
        Painted painted;
        ui.frame([&] {
            ImGui::SetCursorScreenPos(KNOB_ORIGIN);
            painted = capture([&] { param_knob(param, sink, KNOB_DIAMETER); });
        });
        return painted;
    }
    // Position and button state stay in ImGui's io between frames, so a test sets only what
    // changes and each helper call then costs one frame of time.
    void move_to(ImVec2 position) {
        Ui::io().MousePos = position;
        frame();
    }
    void button(int index, bool down) {
        Ui::io().MouseDown[index] = down;
        frame();
    }
    // Presses on the centre and moves 7 points down: the drag is recognised.
    void start_drag() {
        // The pointer rests on the knob for one frame before the press. The 7 points then arrive
        // in a single frame and count in full: from 0.5 the first value sent is 0.5 - 7 * 0.005 =
        // 0.465, on which several tests build.
        Ui::io().MousePos = KNOB_CENTRE;
        frame();
        button(0, true);
        move_to(at(0.0f, 7.0f));
    }

    Ui ui;
    // Built anew for each test. The expected values rely on the gain starting at 0.5 normalized.
    ClipperParams params;
    // Logs the knob's calls in order; kinds() spells them as one letter each, b for begin, s for
    // set and e for end.
    RecordingSink sink;
};

TEST_F(KnobTest, GeometryFollowsTheValue) {
    struct Case {
        float v;
        ImVec2 arc_end, pointer_end;
    };
    // The sweep runs from lower left over the top to lower right. The arc's ends lie on radius 24,
    // where 24 * cos 45° = 16.97; the pointer's tip lies on radius 14.88, giving 10.52 on the
    // diagonals.
    for (const Case c : {Case{0.0f, {-16.97f, 16.97f}, {-10.52f, 10.52f}}, Case{0.5f, {0.0f, -24.0f}, {0.0f, -14.88f}},
                         Case{1.0f, {16.97f, 16.97f}, {10.52f, 10.52f}}}) {
        SCOPED_TRACE(c.v);
        params.softness.set_normalized(c.v);
        const Painted painted = paint(params.softness);
        const auto fills = painted.runs_of(WIDGET_FILL);
        const auto foreground = painted.runs_of(FOREGROUND_REST);
        ASSERT_EQ(fills.size(), 1u);
        ASSERT_EQ(foreground.size(), 1u);
        // Four vertices per segment: 48 segments of the value arc, then the pointer's single one.
        // The stroke offsets below depend on this order.
        ASSERT_EQ(foreground[0].positions.size(), 4u * 48u + 4u);

        // Disc, then the track: 48 segments ending at the fixed lower-right point.
        const std::size_t disc_vertices = fills[0].positions.size() - 4 * 48;
        const std::vector<ImVec2> disc(fills[0].positions.begin(),
                                       fills[0].positions.begin() + static_cast<std::ptrdiff_t>(disc_vertices));
        // No vertex sits at the centre: the whole list must lie on the rim, at 0.72 of the 24
        // point radius.
        for (const ImVec2& p : disc) EXPECT_NEAR(std::hypot(p.x - KNOB_CENTRE.x, p.y - KNOB_CENTRE.y), 17.28f, NEAR);
        const Stroke track = stroke(fills[0], disc_vertices, 48);
        EXPECT_NEAR(track.width, 3.0f, WIDTH_TOLERANCE);
        expect_near(track.points.front(), at(-16.97f, 16.97f));
        // 48 segments have 49 points, so index 24 is the middle of the sweep, straight up.
        expect_near(track.points[24], at(0.0f, -24.0f));
        expect_near(track.points.back(), at(16.97f, 16.97f));

        const Stroke arc = stroke(foreground[0], 0, 48);
        if (c.v > 0.0f) {  // at 0 all its points coincide
            EXPECT_NEAR(arc.width, 3.0f, WIDTH_TOLERANCE);
        }
        expect_near(arc.points.front(), at(-16.97f, 16.97f));
        expect_near(arc.points.back(), at(c.arc_end.x, c.arc_end.y));
        const Stroke pointer = stroke(foreground[0], 4 * 48, 1);
        EXPECT_NEAR(pointer.width, 2.0f, WIDTH_TOLERANCE);
        expect_near(pointer.points.front(), KNOB_CENTRE);
        expect_near(pointer.points.back(), at(c.pointer_end.x, c.pointer_end.y));
    }
}

TEST_F(KnobTest, SquareSnapsToAThirtySecondOfAPoint) {
    Painted painted;
    ui.frame([&] {
        ImGui::SetCursorScreenPos(ImVec2(26.3f, 100.01f));
        painted = capture([&] { param_knob(params.gain, sink, KNOB_DIAMETER); });
    });
    const auto foreground = painted.runs_of(FOREGROUND_REST);
    ASSERT_EQ(foreground.size(), 1u);
    // 26.3 * 32 = 841.6 rounds to 842, which is 26.3125; 100.01 * 32 = 3200.32 rounds to 3200,
    // which is 100. The tolerance has to stay below these shifts of about 0.01, or an unsnapped
    // knob would pass too.
    expect_near(stroke(foreground[0], 4 * 48, 1).points.front(), ImVec2(26.3125f + 24.0f, 100.0f + 24.0f), 1e-4f);
}

TEST_F(KnobTest, ForegroundShowsTheInteractionState) {
    struct Step {
        ImVec2 pointer;
        bool down;
        ImU32 colour;
    };
    // The steps build on each other: the fourth is active only because the third pressed on the
    // knob and the button has stayed down since.
    const Step steps[] = {{NOWHERE, false, FOREGROUND_REST},
                          {KNOB_CENTRE, false, FOREGROUND_HOVERED},
                          {KNOB_CENTRE, true, FOREGROUND_ACTIVE},
                          {at(100.0f, 0.0f), true, FOREGROUND_ACTIVE},  // held outside the square
                          {at(100.0f, 0.0f), false, FOREGROUND_REST}};
    for (const Step& step : steps) {
        Ui::io().MousePos = step.pointer;
        Ui::io().MouseDown[0] = step.down;
        frame();
        const Painted painted = paint(params.gain);
        // The foreground is painted last, so the final run is the one to check whatever its colour
        // is.
        EXPECT_EQ(painted.runs().back().colour, step.colour);
    }
}

// ---- Knob gestures --------------------------------------------------------------------------------

TEST_F(KnobTest, ClickOrSmallMovementSendsNothing) {
    // 6 points is the threshold itself and still counts as a click; a drag needs more.
    for (const float distance : {0.0f, 3.0f, 6.0f}) {
        SCOPED_TRACE(distance);
        move_to(KNOB_CENTRE);
        button(0, true);
        move_to(at(distance, 0.0f));
        button(0, false);
        // Without this pause the next round's press would make a double click with this one, and
        // its release would send a reset.
        ui.idle(30);  // past the double-click time
        EXPECT_EQ(sink.kinds(), "");
    }
}

TEST_F(KnobTest, DragStartsPastSixPointsAndCountsOnlyLaterMovement) {
    move_to(KNOB_CENTRE);
    button(0, true);
    for (const float y : {2.0f, 4.0f, 6.0f}) {
        move_to(at(0.0f, y));
        EXPECT_EQ(sink.kinds(), "");
    }
    move_to(at(0.0f, 7.0f));
    // The begin and the first set come in the same frame, the one that recognises the drag.
    ASSERT_EQ(sink.kinds(), "bs");
    EXPECT_EQ(sink.calls[0].param, &params.gain);
    // The 6 points moved before recognition are dropped; only the step from 6 to 7 counts, giving
    // 0.495.
    EXPECT_FLOAT_EQ(sink.calls[1].value, 0.5f - 1.0f * 0.005f);  // this frame's point only
}

TEST_F(KnobTest, HoldingLongerThanTheHoldTimeStartsADrag) {
    Ui::io().DeltaTime = 0.125f;  // exact in binary: 0.75 s, then 0.875 s held
    move_to(KNOB_CENTRE);
    button(0, true);
    ui.idle(0);
    for (int i = 0; i < 6; ++i) frame();
    EXPECT_EQ(sink.kinds(), "");
    // The seventh held frame brings the time to 0.875 s, so the hold limit lies between that and
    // 0.75 s. The pointer has not moved, hence the unchanged 0.5 below.
    frame();
    ASSERT_EQ(sink.kinds(), "bs");
    EXPECT_FLOAT_EQ(sink.last_value(), 0.5f);
}

TEST_F(KnobTest, SetsEveryHeldFrameAndEndsOnRelease) {
    start_drag();
    for (int i = 0; i < 3; ++i) frame();  // no movement: the same value again, every frame
    ASSERT_EQ(sink.kinds(), "bssss");
    EXPECT_FLOAT_EQ(sink.calls[1].value, 0.465f);
    // Compared exactly: repeating a value must not let it drift by rounding.
    for (std::size_t i = 2; i < 5; ++i) EXPECT_EQ(sink.calls[i].value, sink.calls[1].value);
    button(0, false);
    EXPECT_EQ(sink.kinds(), "bsssse");
    ui.idle(3);
    move_to(at(0.0f, 30.0f));
    EXPECT_EQ(sink.kinds(), "bsssse");
}

// A point is worth 0.005, or 0.0015 with Shift: 20 points give 0.1 or 0.03. The change is measured
// from the value start_drag sent, so its own 7 points drop out.
TEST_F(KnobTest, VerticalMovementScalesByTheDragFactors) {
    struct Case {
        bool shift;
        float dy;
        float expected;
    };
    for (const Case c :
         {Case{false, -20.0f, 0.6f}, Case{true, -20.0f, 0.53f}, Case{false, 20.0f, 0.4f}, Case{true, 20.0f, 0.47f}}) {
        SCOPED_TRACE(testing::Message() << "shift " << c.shift << ", dy " << c.dy);
        start_drag();
        const float start = sink.last_value();
        Ui::io().KeyShift = c.shift;
        move_to(at(15.0f, 7.0f + c.dy));  // horizontal movement is ignored
        EXPECT_NEAR(sink.last_value() - start, c.expected - 0.5f, 1e-6f);
        Ui::io().KeyShift = false;
        button(0, false);
        ui.idle(30);
    }
}

TEST_F(KnobTest, ValueIsLimitedToTheRange) {
    params.gain.set_normalized(0.98f);
    start_drag();
    EXPECT_FLOAT_EQ(sink.last_value(), 0.945f);
    // 12 points up from 0.945 would be 1.005, which is cut to 1. The next 10 points up add
    // nothing, so one point down gives 0.995 at once; a stored overshoot would still read 1 there.
    move_to(at(0.0f, -5.0f));
    EXPECT_EQ(sink.last_value(), 1.0f);
    move_to(at(0.0f, -15.0f));
    EXPECT_EQ(sink.last_value(), 1.0f);
    move_to(at(0.0f, -14.0f));  // back down from the limit, not from beyond it
    EXPECT_FLOAT_EQ(sink.last_value(), 0.995f);
}

// A host may apply the values only at its next flush (CLAP) or at once
// (VST3): the drag goes on from the value it sent last either way.
TEST_F(KnobTest, ADragRunsOnFromTheValueItSentLast) {
    for (const bool applied : {false, true}) {
        SCOPED_TRACE(applied);
        params.gain.set_normalized(0.5f);
        sink.applied = applied ? &params.gain : nullptr;
        start_drag();
        // Drops the begin and the set of 0.465 from start_drag, leaving the two moves. Each is 10
        // points up, 0.05: 0.515, then 0.565. Working from an unapplied parameter at 0.5 would
        // give 0.55 both times.
        sink.calls.clear();
        move_to(at(0.0f, -3.0f));
        move_to(at(0.0f, -13.0f));
        ASSERT_EQ(sink.kinds(), "ss");
        EXPECT_FLOAT_EQ(sink.calls[0].value, 0.515f);
        EXPECT_FLOAT_EQ(sink.calls[1].value, 0.565f);
        button(0, false);
        ui.idle(30);
        sink.calls.clear();
    }
}

// A host that takes the values only at a flush that never comes: the knob
// shows what it sent while the drag lasts, then the parameter's value again.
TEST_F(KnobTest, ADragShowsTheValueItSentUntilTheRelease) {
    const auto pointer_end = [&] {
        const auto foreground = paint(params.gain).runs().back();
        return stroke(foreground, 4 * 48, 1).points.back();
    };
    start_drag();
    move_to(at(0.0f, -33.0f));  // 40 points up from the drag's start: 0.5 → 0.7 sent
    // start_drag sent 0.465, and 40 points up add 0.2.
    ASSERT_FLOAT_EQ(sink.last_value(), 0.665f);
    EXPECT_EQ(params.gain.unmodulated_normalized(), 0.5f);
    expect_near(pointer_end(), knob_pointer_end(KNOB_CENTRE, 24.0f, 0.665f));
    // Set directly, not through button(), which would run a frame of its own: the capture in
    // pointer_end is then the release frame itself, and it must already show the parameter's
    // value.
    Ui::io().MouseDown[0] = false;
    expect_near(pointer_end(), knob_pointer_end(KNOB_CENTRE, 24.0f, 0.5f));
    EXPECT_EQ(sink.kinds().back(), 'e');
}

TEST_F(KnobTest, AnyButtonDrags) {
    for (const int index : {0, 1, 2}) {
        SCOPED_TRACE(index);
        move_to(KNOB_CENTRE);
        button(index, true);
        move_to(at(0.0f, 10.0f));
        EXPECT_EQ(sink.kinds(), "bs");
        button(index, false);
        EXPECT_EQ(sink.kinds(), "bse");
        ui.idle(30);
        sink.calls.clear();
    }
}

TEST_F(KnobTest, PrimaryDoubleClickResetsToTheDefaultInOneFrame) {
    params.clip_amount.set_plain(-12.0f);
    Ui::io().MousePos = KNOB_CENTRE;
    // move_to and button draw the gain knob, so this test sets the input itself and passes its own
    // parameter to each frame.
    frame(params.clip_amount);
    for (const bool down : {true, false, true}) {
        Ui::io().MouseDown[0] = down;
        frame(params.clip_amount);
    }
    // The second press alone sends nothing, as it may still become a drag; the reset comes with
    // its release.
    EXPECT_EQ(sink.kinds(), "");
    Ui::io().MouseDown[0] = false;
    frame(params.clip_amount);
    ASSERT_EQ(sink.kinds(), "bse");
    for (const auto& call : sink.calls) EXPECT_EQ(call.param, &params.clip_amount);
    EXPECT_EQ(sink.calls[1].value, 1.0f);
    ui.idle(30);
    // The primary button's click count outlives its release: a later secondary click must not reuse it.
    for (const bool down : {true, false}) {
        Ui::io().MouseDown[1] = down;
        frame(params.clip_amount);
    }
    EXPECT_EQ(sink.kinds(), "bse");
}

TEST_F(KnobTest, OtherDoubleClicksResetNothing) {
    struct Case {
        const char* name;
        int button;
        int frames_between;  // after the first release
    };
    // The first two cases are quick enough but use the wrong button; in the last, 20 idle frames
    // separate the clicks.
    const Case cases[] = {{"secondary button", 1, 1}, {"middle button", 2, 1}, {"too slow", 0, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        move_to(KNOB_CENTRE);
        button(c.button, true);
        button(c.button, false);
        ui.idle(c.frames_between);
        button(c.button, true);
        button(c.button, false);
        ui.idle(30);
        EXPECT_EQ(sink.kinds(), "");
    }
}

TEST_F(KnobTest, SecondPressThatDragsIsNoDoubleClick) {
    move_to(KNOB_CENTRE);
    button(0, true);
    button(0, false);
    button(0, true);
    move_to(at(0.0f, 10.0f));
    button(0, false);
    EXPECT_EQ(sink.kinds(), "bse");
    // A reset would also read "bse", so only the value tells them apart: the drag of 10 points
    // down sends 0.45.
    EXPECT_NE(sink.calls[1].value, params.gain.default_normalized());
}

TEST_F(KnobTest, WheelAndHoverSendNothing) {
    move_to(KNOB_CENTRE);
    Ui::io().MouseWheel = 1.0f;
    frame();
    Ui::io().MouseWheel = -1.0f;
    frame();
    ui.idle(50);
    EXPECT_EQ(sink.kinds(), "");
}

TEST_F(KnobTest, TooltipShowsAfterResting) {
    const auto tooltip_shown = [] {
        // ImGui's own name for its first tooltip window. The window stays findable after it has
        // been hidden, so Active decides, and it is null until a tooltip has first been shown.
        const ImGuiWindow* window = ImGui::FindWindowByName("##Tooltip_00");
        return window != nullptr && window->Active;
    };
    move_to(KNOB_CENTRE);
    for (int i = 0; i < 30; ++i) {  // 0.45 s
        frame();
        EXPECT_FALSE(tooltip_shown());
    }
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_TRUE(tooltip_shown());
    // 60 points to the side is outside the square, which reaches 24 from the centre; the tooltip
    // must go in that same frame.
    move_to(at(60.0f, 0.0f));
    EXPECT_FALSE(tooltip_shown());
}

}  // namespace
