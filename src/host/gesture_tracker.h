// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// GestureTracker: a GestureSink in front of the host's that remembers which
// gestures are open, so that closing the editor in the middle of a drag still
// ends the gesture and the host does not keep recording automation forever.
//
// Threads: the editor's (GUI) thread only.
#pragma once

#include "editor/gesture_sink.h"

#include <algorithm>
#include <array>

class GestureTracker final : public GestureSink {
public:
    explicit GestureTracker(GestureSink& sink) noexcept : sink_(sink) {}

    void begin_gesture(const FloatParameter& param) override {
        if (std::find(open_.begin(), open_.end(), &param) == open_.end()) {
            const auto free = std::find(open_.begin(), open_.end(), nullptr);
            if (free != open_.end()) *free = &param;
        }
        sink_.begin_gesture(param);
    }
    void set_normalized(const FloatParameter& param, float normalized) override {
        sink_.set_normalized(param, normalized);
    }
    void end_gesture(const FloatParameter& param) override {
        std::replace(open_.begin(), open_.end(), &param, static_cast<const FloatParameter*>(nullptr));
        sink_.end_gesture(param);
    }

    // Ends every gesture still open, as a release of the pointer would.
    void end_open_gestures() {
        for (const FloatParameter*& param : open_) {
            if (!param) continue;
            const FloatParameter& ending = *param;
            param = nullptr;
            sink_.end_gesture(ending);
        }
    }

private:
    GestureSink& sink_;
    std::array<const FloatParameter*, 8> open_{};  // more than the editor's knobs
};
