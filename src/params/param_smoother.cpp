#include "params/param_smoother.h"

#include <algorithm>
#include <cmath>
#include <limits>

void ParamSmoother::reset(float value) noexcept {
    steps_left_.store(0, std::memory_order_release);
    target_.store(value, std::memory_order_relaxed);
    current_.store(value, std::memory_order_relaxed);
    origin_.store(value, std::memory_order_relaxed);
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
    origin_.store(from, std::memory_order_relaxed);
    step_.store((value - from) / static_cast<float>(steps), std::memory_order_relaxed);
    ramp_steps_.store(steps, std::memory_order_relaxed);
    steps_left_.store(steps, std::memory_order_release);
}

SmootherSegment ParamSmoother::advance(std::uint32_t frames) noexcept {
    std::int32_t left = steps_left_.load(std::memory_order_acquire);
    const float target = target_.load(std::memory_order_relaxed);
    if (left <= 0 || frames == 0) return {target, 0.0f, target, target, target, 0, 0};

    // A retarget concurrent with this call may pair a new target with the old
    // step, or start from a current value this thread has moved on from since.
    // Held between the current value and the target, the ramp stays inside the
    // parameter's range and never passes its target.
    const float current = current_.load(std::memory_order_relaxed);
    const std::int32_t ramp_steps = ramp_steps_.load(std::memory_order_relaxed);
    const SmootherSegment segment{origin_.load(std::memory_order_relaxed),
                                  step_.load(std::memory_order_relaxed),
                                  target,
                                  std::min(current, target),
                                  std::max(current, target),
                                  std::max(1, ramp_steps - left + 1),
                                  left - 1};
    const std::int32_t taken = frames >= static_cast<std::uint32_t>(left) ? left : static_cast<std::int32_t>(frames);
    // Published only if no reset or retarget came in meanwhile: either one has
    // stored the state the next run must start from.
    if (steps_left_.compare_exchange_strong(left, left - taken, std::memory_order_acq_rel, std::memory_order_relaxed))
        current_.store(segment.value(static_cast<std::uint32_t>(taken - 1)), std::memory_order_relaxed);
    return segment;
}
