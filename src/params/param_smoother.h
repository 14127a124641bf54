// ParamSmoother: a linear per-sample ramp from the current value to a target.
//
// Threading: `next` runs on the audio thread only. `reset` and `retarget` run
// on whichever thread changes the parameter, possibly while the audio thread
// steps; every field is a single atomic word, so a concurrent retarget makes
// the ramp continue from the value the setter read, never from a torn one,
// and no value handed out lies beyond both the previous value and the target.
#pragma once

#include <atomic>
#include <cstdint>

class ParamSmoother {
public:
    explicit ParamSmoother(float duration_ms) noexcept : duration_ms_(duration_ms) {}

    // Jump to `value`: the next values handed to the audio thread are `value`.
    void reset(float value) noexcept;

    // Start a ramp from the current position to `value` over the duration at
    // `sample_rate`. A rate that yields no whole step makes the change immediate.
    void retarget(float value, float sample_rate) noexcept;

    // Audio thread, once per sample. Lands exactly on the target at the end of
    // a ramp rather than on the accumulated sum.
    float next() noexcept;

    [[nodiscard]] float current() const noexcept { return current_.load(std::memory_order_relaxed); }
    [[nodiscard]] float target() const noexcept { return target_.load(std::memory_order_relaxed); }
    [[nodiscard]] float step() const noexcept { return step_.load(std::memory_order_relaxed); }
    [[nodiscard]] std::int32_t steps_left() const noexcept { return steps_left_.load(std::memory_order_acquire); }
    [[nodiscard]] bool is_ramping() const noexcept { return steps_left() > 0; }
    [[nodiscard]] float duration_ms() const noexcept { return duration_ms_; }

    // Number of samples a ramp lasts at `sample_rate` (halves away from zero).
    [[nodiscard]] std::int32_t ramp_length(float sample_rate) const noexcept;

private:
    float duration_ms_;
    std::atomic<std::int32_t> steps_left_{0};
    std::atomic<float> step_{0.0f};
    std::atomic<float> current_{0.0f};
    std::atomic<float> target_{0.0f};
};
