// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Vontair

#include "lib/clipper_plugin.h"

#include "lib/clip_kernels.h"
#include "lib/decibels.h"

#include <algorithm>

namespace {

// Frames per pass while a parameter ramps: the per-frame parameter values
// live on the stack for one pass.
constexpr std::uint32_t RAMP_PASS_FRAMES = 256;

// Runs `clip(from, count, scope)` over frames [begin, end) of channel 0, cut
// where the reserved scope spans end; frames past them get no scope.
template <typename Clip>
void with_scope(const ScopeSpans& scope, std::uint32_t begin, std::uint32_t end, Clip&& clip) noexcept {
    // The two spans are laid end to end in block frames. With 100 frames in the first, 50 in the
    // second and a range of 0 to 256, the pieces are 0–100, 100–150 and 150–256, the last without
    // scope.
    const auto first_end = static_cast<std::uint32_t>(scope.first_count);
    const auto reserved_end = static_cast<std::uint32_t>(scope.size());
    const auto piece = [&](std::uint32_t from, std::uint32_t to, ScopeSample* span, std::uint32_t span_start) noexcept {
        from = std::max(from, begin);
        to = std::min(to, end);
        // Clamping may leave a piece empty, which is skipped. The span pointer moves by the
        // distance from the span's own start: a pass beginning at frame 120 enters a second span
        // that starts at 100 at element 20.
        if (from < to) clip(from, to - from, span ? span + (from - span_start) : nullptr);
    };
    piece(0, first_end, scope.first, 0);
    piece(first_end, reserved_end, scope.second, first_end);
    piece(reserved_end, end, nullptr, 0);
}

}  // namespace

ClipperPlugin::ClipperPlugin() : ClipperPlugin(create_scope(SCOPE_RING_CAPACITY)) {}

ClipperPlugin::ClipperPlugin(ScopeTransport scope)
    : params_(std::make_shared<ClipperParams>()),
      scope_producer_(std::move(scope.producer)),
      scope_reader_(std::move(scope.reader)) {}

// Nothing here depends on the rate or block size; the smoothers get their rate through
// ClipperParams::activate.
bool ClipperPlugin::initialize(float /*sample_rate*/, std::uint32_t /*min_frames*/,
                               std::uint32_t /*max_frames*/) noexcept {
    return true;
}

ProcessStatus ClipperPlugin::process(float* const* channels, std::uint32_t channel_count,
                                     std::uint32_t frame_count) noexcept {
    ClipperParams& params = *params_;
    // The smoothers advance before the empty-block check, so parameter time moves on even when
    // there are no channels to process.
    SmootherSegment gain_db = params.gain.smoother().advance(frame_count);
    SmootherSegment clip_db = params.clip_amount.smoother().advance(frame_count);
    SmootherSegment softness = params.softness.smoother().advance(frame_count);
    if (channel_count == 0 || frame_count == 0) return ProcessStatus::Normal;

    const ClipKernels& kernels = clip_kernels();
    const ScopeSpans scope = scope_producer_.reserve(frame_count);

    // Only when all three hold still can one set of values serve the block, with the decibel
    // conversion done once.
    if (gain_db.steady() && clip_db.steady() && softness.steady()) {
        const SteadyClip steady{db_to_gain(gain_db.target), db_to_gain(clip_db.target), softness.target};
        with_scope(scope, 0, frame_count, [&](std::uint32_t from, std::uint32_t count, ScopeSample* at) noexcept {
            kernels.clip_steady(steady, channels[0] + from, count, at);
        });
        // Only channel 0 feeds the scope; the others get the same clipping with a null scope.
        for (std::uint32_t k = 1; k < channel_count; ++k)
            kernels.clip_steady(steady, channels[k], frame_count, nullptr);
    } else {
        float gains[RAMP_PASS_FRAMES];
        float thresholds[RAMP_PASS_FRAMES];
        float softnesses[RAMP_PASS_FRAMES];
        // Decided once: a segment taken to its end reads as steady.
        const bool gain_steady = gain_db.steady();
        const bool clip_steady = clip_db.steady();
        // The 0 stands in for a value that is not read, since a ramping parameter takes the other
        // branch of fill_gains.
        const float steady_gain = gain_steady ? db_to_gain(gain_db.target) : 0.0f;
        const float steady_threshold = clip_steady ? db_to_gain(clip_db.target) : 0.0f;
        // A block of 600 frames runs as passes of 256, 256 and 88, so the stack arrays never
        // overflow.
        for (std::uint32_t start = 0; start < frame_count; start += RAMP_PASS_FRAMES) {
            const std::uint32_t count = std::min(RAMP_PASS_FRAMES, frame_count - start);
            const auto fill_gains = [&](SmootherSegment& db, bool steady, float steady_value, float* out) noexcept {
                if (steady) {
                    std::fill_n(out, count, steady_value);
                } else {
                    // The ramp runs in decibels and is converted frame by frame. Taking values
                    // uses up the segment, so the next pass continues where this one stopped; each
                    // segment must be taken exactly once per pass, outside the channel loop.
                    kernels.segment_values(db, out, count);
                    kernels.db_to_gain(out, count);
                }
            };
            fill_gains(gain_db, gain_steady, steady_gain, gains);
            fill_gains(clip_db, clip_steady, steady_threshold, thresholds);
            // Softness needs no conversion, and a steady segment comes out as a plain fill, so it
            // has no separate steady case.
            kernels.segment_values(softness, softnesses, count);

            with_scope(scope, start, start + count, [&](std::uint32_t from, std::uint32_t n, ScopeSample* at) noexcept {
                // `from` counts from the block's start but the parameter arrays from the pass's:
                // in the pass starting at 256, frame 300 reads element 44.
                const std::uint32_t at_pass = from - start;
                const RampedClip ramped{gains + at_pass, thresholds + at_pass, softnesses + at_pass};
                kernels.clip_ramped(ramped, channels[0] + from, n, at);
            });
            const RampedClip ramped{gains, thresholds, softnesses};
            for (std::uint32_t k = 1; k < channel_count; ++k)
                kernels.clip_ramped(ramped, channels[k] + start, count, nullptr);
        }
    }
    // Committed after channel 0 has filled the spans, and only for the frames reserved, which may
    // be fewer than the block.
    scope_producer_.commit(scope.size());
    return ProcessStatus::Normal;
}
