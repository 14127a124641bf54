#include "params/param_smoother.h"

#include <algorithm>
#include <cmath>
#include <limits>

void ParamSmoother::reset(float value) noexcept {
    steps_left_.store(0, std::memory_order_release);
    target_.store(value, std::memory_order_relaxed);
    current_.store(value, std::memory_order_relaxed);
    step_.store(0.0f, std::memory_order_relaxed);
}

std::int32_t ParamSmoother::ramp_length(float sample_rate) const noexcept {
    const float samples = std::roundf(sample_rate * duration_ms_ / 1000.0f);
    if (!(samples > 0.0f)) return 0;  // also NaN
    constexpr float MAX_STEPS = static_cast<float>(std::numeric_limits<std::int32_t>::max() / 2);
    return samples >= MAX_STEPS ? static_cast<std::int32_t>(MAX_STEPS) : static_cast<std::int32_t>(samples);
}

void ParamSmoother::retarget(float value, float sample_rate) noexcept {
    const std::int32_t steps = ramp_length(sample_rate);
    target_.store(value, std::memory_order_relaxed);
    if (steps == 0) {
        // Immediate: also move the current value, so a later ramp starts here.
        step_.store(0.0f, std::memory_order_relaxed);
        steps_left_.store(0, std::memory_order_release);
        current_.store(value, std::memory_order_relaxed);
        return;
    }
    const float from = current_.load(std::memory_order_relaxed);
    step_.store((value - from) / static_cast<float>(steps), std::memory_order_relaxed);
    steps_left_.store(steps, std::memory_order_release);
}

float ParamSmoother::next() noexcept {
    if (steps_left_.load(std::memory_order_acquire) <= 0) return target_.load(std::memory_order_relaxed);
    const std::int32_t before = steps_left_.fetch_sub(1, std::memory_order_acq_rel);
    if (before <= 1) {
        // Last step. If a concurrent reset emptied the ramp after our load, our
        // decrement went below zero: undo it unless a new ramp was stored since.
        std::int32_t overshoot = before - 1;
        if (overshoot < 0) steps_left_.compare_exchange_strong(overshoot, 0, std::memory_order_relaxed);
        const float target = target_.load(std::memory_order_relaxed);
        current_.store(target, std::memory_order_relaxed);
        return target;
    }
    // Never step past the target: a retarget concurrent with this call may
    // pair a new target with the old step, or compute its step from a current
    // value this thread has moved on from since. Held between the current
    // value and the target, the ramp stays inside the parameter's range.
    const float current = current_.load(std::memory_order_relaxed);
    const float target = target_.load(std::memory_order_relaxed);
    const float value = std::clamp(current + step_.load(std::memory_order_relaxed), std::min(current, target),
                                   std::max(current, target));
    current_.store(value, std::memory_order_relaxed);
    return value;
}
