// ParamSmoother: a linear ramp from the current value to a target, taken by
// the audio thread a run of frames at a time.
//
// A ramp of n steps that starts at origin yields origin + step × k at its k-th
// step (one product, one sum: the same value whichever way the frames are
// grouped into runs) and exactly the target at its n-th.
//
// Threading: `advance` and `next` run on the audio thread only. `reset` and
// `retarget` run on whichever thread changes the parameter, possibly while the
// audio thread takes a run; every field is a single atomic word, so a
// concurrent retarget makes the ramp continue from the value the setter read,
// never from a torn one, and no value handed out lies beyond both the
// previous value and the target.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

// A smoother's values over one run of frames. Frame j (from 0) yields the
// target when j ≥ last, else origin + step × (index + j) held in [low, high].
struct SmootherSegment {
    float origin;
    float step;
    float target;
    float low;
    float high;
    std::int32_t index;  // ramp step of frame 0; 1 is the first step of a ramp
    std::int32_t last;   // 0: every frame yields the target

    [[nodiscard]] bool steady() const noexcept { return last == 0; }
    [[nodiscard]] float value(std::uint32_t frame) const noexcept {
        if (frame >= static_cast<std::uint32_t>(last)) return target;
        return std::clamp(origin + step * static_cast<float>(index + static_cast<std::int32_t>(frame)), low, high);
    }
};

class ParamSmoother {
public:
    explicit ParamSmoother(float duration_ms) noexcept : duration_ms_(duration_ms) {}

    // Jump to `value`: the next values handed to the audio thread are `value`.
    void reset(float value) noexcept;

    // Start a ramp from the current position to `value` over the duration at
    // `sample_rate`. A rate that yields no whole step makes the change immediate.
    void retarget(float value, float sample_rate) noexcept;

    // Audio thread: takes the next `frames` values as one segment, reading the
    // ramp once and publishing where it ends once.
    SmootherSegment advance(std::uint32_t frames) noexcept;

    // Audio thread: the next single value.
    float next() noexcept { return advance(1).value(0); }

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
    std::atomic<std::int32_t> ramp_steps_{0};
    std::atomic<float> step_{0.0f};
    std::atomic<float> origin_{0.0f};
    std::atomic<float> current_{0.0f};
    std::atomic<float> target_{0.0f};
};
