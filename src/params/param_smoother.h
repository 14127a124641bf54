// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

// ParamSmoother: a linear ramp from the current value to a target, taken by
// the audio thread a run of frames at a time.
//
// A ramp of n steps is a running sum in single precision: each of its first
// n − 1 steps yields current + step, held between current and the target,
// and the n-th yields exactly the target. The audio thread takes it in
// straight pieces (see RampPiece), so vector code can fill a run of frames
// with the very values the sum gives one frame at a time.
//
// Threading: `advance` and `next` run on the audio thread only. `reset` and
// `retarget` run on whichever thread changes the parameter, possibly while the
// audio thread takes a run; every field is a single atomic word, so a
// concurrent retarget makes the ramp continue from the value the setter read,
// never from a torn one, and no value handed out lies beyond both the
// previous value and the target.
#pragma once

#include <atomic>
#include <cstdint>

// Consecutive frames of a ramp: frame i (from 0) yields first + increment × i,
// exactly (no rounding happens), or `first` at every frame when increment is 0.
struct RampPiece {
    float first;
    float increment;
    std::uint32_t length;
};

// A smoother's values over one run of frames, taken front to back: the next
// `sums` frames yield the running sum from `value`, every later one the target.
struct SmootherSegment {
    // Pieces worked out when the segment was made, handed out before any
    // further ones are worked out.
    static constexpr std::uint32_t KEPT_PIECES = 32;

    // Leaves the kept pieces unwritten: a steady segment costs no more than its four words.
    SmootherSegment(float from, float ramp_step, float ramp_target, std::uint32_t sum_frames) noexcept
        : value(from), step(ramp_step), target(ramp_target), sums(sum_frames) {}

    float value;  // the value handed out last
    float step;
    float target;
    std::uint32_t sums;
    std::uint32_t kept = 0;
    std::uint32_t next_kept = 0;
    RampPiece kept_pieces[KEPT_PIECES];

    // Every frame yields the target.
    [[nodiscard]] bool steady() const noexcept { return sums == 0; }

    // The next frames, at most `frames` (> 0) of them, as one straight piece.
    // Takes O(1) time: the piece ends where the sum's rounding changes (the
    // sum crosses a power of two or comes near zero), on reaching the target,
    // or after `frames`; past the sum's frames it is the target.
    RampPiece take(std::uint32_t frames) noexcept;

    // The next frame's value.
    float next() noexcept { return take(1).first; }

    // Works out all pieces, keeping the first KEPT_PIECES; returns the last value.
    float keep_pieces() noexcept;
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
    float next() noexcept { return advance(1).next(); }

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
