// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "params/param_smoother.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

// One step of the running sum. Held between the value and the target: a
// retarget concurrent with `advance` may pair a new target with the old step,
// or start from a value this thread has moved on from since; held so, the
// ramp stays inside the parameter's range and never passes its target.
float step_once(float value, float step, float target) noexcept {
    return std::clamp(value + step, std::min(value, target), std::max(value, target));
}

// A binade's ends in its own ulps: every float of magnitude in [2^e, 2^(e+1))
// is q × 2^(e−23) with q in [2^23, 2^24).
constexpr std::int64_t BINADE_LOW = std::int64_t{1} << 23;
constexpr std::int64_t BINADE_HIGH = std::int64_t{1} << 24;

double power_of_two(int exponent) noexcept {
    return std::bit_cast<double>(static_cast<std::uint64_t>(exponent + 1023) << 52);
}

// How many frames, at most `frames`, the running sum takes on a straight line
// from `first` on, and the line's increment (0: the sum stays at `first`).
//
// While v + step, exactly, stays inside the binade of v, it rounds to v plus
// step rounded to a multiple of the binade's ulp: the same increment at every
// v, except when step lies halfway between two multiples; then it rounds to
// the even multiple, each sum so reached is even, and the increment is fixed
// from an even v on. So the line holds until a sum would leave the binade or
// pass the target. Values near zero, tiny values and steps not small against
// the value go one frame at a time. Rounding is symmetric, so the binade is
// that of the magnitude, and everything below is counted in its ulps, where
// it is exact.
std::uint32_t straight_length(float first, float step, float target, std::uint32_t frames, float& increment) noexcept {
    increment = 0.0f;
    const float magnitude = std::fabs(first);
    const float step_magnitude = std::fabs(step);
    if (frames <= 1 || !(magnitude >= 0x1p-100f && magnitude <= FLT_MAX) || !(step_magnitude >= 0x1p-120f) ||
        !(step_magnitude <= magnitude * 0.5f))
        return 1;
    if (step > 0.0f ? !(target > first) : !(target < first)) return 1;  // on the target, or stepping away

    const auto bits = std::bit_cast<std::uint32_t>(magnitude);
    const int exponent = static_cast<int>(bits >> 23) - 127;
    const std::int64_t q = static_cast<std::int64_t>((bits & 0x7fffffu) | 0x800000u);
    const double per_ulp = first > 0.0f ? power_of_two(23 - exponent) : -power_of_two(23 - exponent);
    const double s = static_cast<double>(step) * per_ulp;
    // Room left by the first step's sum before it leaves the binade.
    const std::int64_t room = s > 0.0 ? BINADE_HIGH - q - static_cast<std::int64_t>(std::ceil(s))
                                      : q - BINADE_LOW - static_cast<std::int64_t>(std::ceil(-s));
    if (room < 0) return 1;
    const float second = first + step;
    const auto d = static_cast<std::int64_t>((static_cast<double>(second) - static_cast<double>(first)) * per_ulp);
    if (d == 0) return frames;
    if (std::fabs(s - static_cast<double>(d)) == 0.5 && (q & 1) != 0) return 1;

    const std::int64_t stride = d > 0 ? d : -d;
    // The k-th further step starts from q + (k − 1) × d; its sum stays inside
    // while (k − 1) × stride ≤ room.
    std::int64_t further = static_cast<std::uint32_t>(room) / static_cast<std::uint32_t>(stride) + 1;
    const double t = static_cast<double>(target) * per_ulp;
    if (d > 0 && t < static_cast<double>(BINADE_HIGH))
        further = std::min<std::int64_t>(
            further, static_cast<std::uint32_t>(static_cast<std::int64_t>(t) - q) / static_cast<std::uint32_t>(stride));
    else if (d < 0 && t >= static_cast<double>(BINADE_LOW))
        further = std::min<std::int64_t>(
            further, static_cast<std::uint32_t>(q - static_cast<std::int64_t>(t)) / static_cast<std::uint32_t>(stride));
    further = std::min<std::int64_t>(further, frames - 1);
    increment = static_cast<float>(static_cast<double>(d) / per_ulp);
    return static_cast<std::uint32_t>(further + 1);
}

}  // namespace

RampPiece SmootherSegment::take(std::uint32_t frames) noexcept {
    if (sums == 0) return {target, 0.0f, frames};
    if (next_kept < kept) {
        RampPiece& kept_piece = kept_pieces[next_kept];
        RampPiece piece = kept_piece;
        if (piece.length <= frames) {
            ++next_kept;
        } else {
            piece.length = frames;
            if (piece.increment != 0.0f) kept_piece.first = piece.first + static_cast<float>(frames) * piece.increment;
            kept_piece.length -= frames;
        }
        value = piece.increment == 0.0f ? piece.first
                                        : piece.first + static_cast<float>(piece.length - 1) * piece.increment;
        sums -= piece.length;
        return piece;
    }
    const std::uint32_t limit = std::min(frames, sums);
    const float first = step_once(value, step, target);
    if (std::bit_cast<std::uint32_t>(first) == std::bit_cast<std::uint32_t>(value)) {
        // The sum has stopped (on the target, or a step too small to move it).
        sums -= limit;
        return {value, 0.0f, limit};
    }
    float increment = 0.0f;
    const std::uint32_t length = straight_length(first, step, target, limit, increment);
    value = increment == 0.0f ? first : first + static_cast<float>(length - 1) * increment;
    sums -= length;
    return {first, increment, length};
}

float SmootherSegment::keep_pieces() noexcept {
    SmootherSegment walk(value, step, target, sums);
    std::uint32_t count = 0;
    while (walk.sums > 0) {
        const RampPiece piece = walk.take(walk.sums);
        if (count < KEPT_PIECES) kept_pieces[count++] = piece;
    }
    kept = count;
    next_kept = 0;
    return walk.value;
}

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

SmootherSegment ParamSmoother::advance(std::uint32_t frames) noexcept {
    std::int32_t left = steps_left_.load(std::memory_order_acquire);
    const float target = target_.load(std::memory_order_relaxed);
    if (left <= 0 || frames == 0) return {target, 0.0f, target, 0};

    const auto ramp = static_cast<std::uint32_t>(left);
    SmootherSegment segment{current_.load(std::memory_order_relaxed), step_.load(std::memory_order_relaxed), target,
                            std::min(frames, ramp - 1)};
    const std::uint32_t taken = std::min(frames, ramp);
    const float last_sum = segment.keep_pieces();
    const float end = taken < ramp ? last_sum : target;
    // Published only if no reset or retarget came in meanwhile: either one has
    // stored the state the next run must start from.
    if (steps_left_.compare_exchange_strong(left, left - static_cast<std::int32_t>(taken), std::memory_order_acq_rel,
                                            std::memory_order_relaxed))
        current_.store(end, std::memory_order_relaxed);
    return segment;
}
