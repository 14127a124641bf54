// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// Closing the editor mid-drag still ends the gesture the host is recording.
#include "host/gesture_tracker.h"
#include "lib/clipper_params.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Flattens each sink call into one string in a single list, so comparing one vector checks the
// kind of call, the parameter and the order together.
struct RecordingSink final : GestureSink {
    std::vector<std::string> calls;
    void begin_gesture(const FloatParameter& p) override { calls.push_back("begin " + std::string(p.name())); }
    // The value is dropped, so the 0.7 passed below is not checked.
    void set_normalized(const FloatParameter& p, float) override { calls.push_back("set " + std::string(p.name())); }
    void end_gesture(const FloatParameter& p) override { calls.push_back("end " + std::string(p.name())); }
};

TEST(GestureTracker, EndsOnlyTheGesturesStillOpen) {
    ClipperParams params;
    RecordingSink sink;
    GestureTracker tracker(sink);
    tracker.begin_gesture(params.gain);
    tracker.set_normalized(params.gain, 0.7f);
    // Overlaps the gain gesture and is closed normally, so the tracker has one finished and one
    // open gesture to tell apart.
    tracker.begin_gesture(params.softness);
    tracker.end_gesture(params.softness);
    tracker.end_open_gestures();
    tracker.end_open_gestures();  // nothing left the second time
    // The match is exact: a second "end Softness" or "end Gain" would fail it.
    const std::vector<std::string> expected = {"begin Gain", "set Gain", "begin Softness", "end Softness", "end Gain"};
    EXPECT_EQ(sink.calls, expected);
}

}  // namespace
