// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// The smoother's ramp as the plain running sum, one sample at a time: each
// step adds the step in single precision, held between the value and the
// target, and the last step yields the target. ParamSmoother's values are
// checked against it bit for bit.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

struct RunningSumSmoother {
    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    std::int32_t steps_left = 0;

    void reset(float value) {
        current = target = value;
        step = 0.0f;
        steps_left = 0;
    }
    // A 10 ms ramp at `sample_rate`.
    void retarget(float value, float sample_rate) {
        const auto steps = static_cast<std::int32_t>(std::roundf(sample_rate * 10.0f / 1000.0f));
        target = value;
        steps_left = steps;
        step = steps == 0 ? 0.0f : (value - current) / static_cast<float>(steps);
        if (steps == 0) current = value;
    }
    float next() {
        if (steps_left <= 0) return target;
        if (--steps_left == 0) return current = target;
        return current = std::clamp(current + step, std::min(current, target), std::max(current, target));
    }
};
